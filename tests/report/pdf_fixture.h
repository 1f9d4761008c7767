#pragma once
// PDF files made on the spot for the tests that print PDFs from outside
// (charges): plain pages of any size and the hostile pages a file from
// outside can hold; a steady clock the test moves itself, for the bounds
// counted on one; and a watch that stops a rendering process whose page
// swells, for the bounds counted on the steady clock.
#include "report/pdfrenderprocess.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace zk::test {

// A PDF file of the given objects (numbered from 1, the first the catalog),
// with a cross-reference table that points at each.
QByteArray pdfOf(const QList<QByteArray>& objects);

// A PDF of `pages` pages of sidePoints square, each with a black square in
// its middle, except those listed in drawingThemselves (numbered from 1):
// their one form draws itself twice, so drawing it never ends, and the
// reader's memory grows all the while.
QByteArray squarePagesPdf(int pages, double sidePoints, const QList<int>& drawingThemselves = {});

// A PDF whose page tree lists itself among its kids: reading it never ends,
// and the reader's memory stays as it was.
QByteArray pageTreeListingItself();

// A memory cap for the rendering process that no file of the tests comes
// near: for the cases that only the time bound may end.
inline constexpr qint64 kRendererCapOutOfTheWay = qint64(1) << 40;

// While it lives, stops (SIGSTOP) each rendering process of this test
// process once its private memory has grown by `grown` bytes over what it
// held when first seen. A page drawing itself (squarePagesPdf) then stalls
// with its memory held, however fast the machine draws it, so that only the
// time bound can end the file when the memory cap is set out of its way; the
// product ends a stopped process as any other (SIGKILL). The pages before
// it must take far less than `grown`. It stops nothing on a machine slow
// enough for the bound to come first. Watches from a thread of its own.
class SwellingRendererStopper
{
public:
    static constexpr qint64 kDefaultGrowth = qint64(64) << 20;

    explicit SwellingRendererStopper(qint64 grown = kDefaultGrowth);
    ~SwellingRendererStopper();
    SwellingRendererStopper(const SwellingRendererStopper&) = delete;
    SwellingRendererStopper& operator=(const SwellingRendererStopper&) = delete;

    // How many it stopped so far.
    int stopped() const { return stopped_.load(); }

private:
    std::atomic<int> stopped_{0};
    std::jthread watch_;
};

// A steady clock of the test's own: it stands still until moved (or read
// through ticking()), and every copy of its function reads the same time.
// Safe from any thread.
class TestSteadyClock
{
public:
    TestSteadyClock();
    report::SteadyClock function() const;
    // A function that reads this clock and moves it on by step at each
    // reading: a bound counted on it ends after so many readings, however
    // fast or slow the machine.
    report::SteadyClock ticking(std::chrono::milliseconds step) const;
    void advance(std::chrono::milliseconds step);
    report::SteadyTime now() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace zk::test

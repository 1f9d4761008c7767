#pragma once
// PDF files made on the spot for the tests that print PDFs from outside
// (charges): plain pages of any size and the hostile pages a file from
// outside can hold, and a steady clock the test moves itself, for the bounds
// counted on one.
#include "report/pdfrenderprocess.h"

#include <QByteArray>
#include <QList>
#include <chrono>
#include <memory>

namespace zk::test {

// A PDF file of the given objects (numbered from 1, the first the catalog),
// with a cross-reference table that points at each.
QByteArray pdfOf(const QList<QByteArray>& objects);

// A PDF of `pages` pages of sidePoints square, each with a black square in
// its middle, except those listed in drawingThemselves (numbered from 1):
// their one form draws itself twice, so drawing it never ends, and the
// reader's memory grows all the while.
QByteArray squarePagesPdf(int pages, double sidePoints, const QList<int>& drawingThemselves = {});

// A PDF whose page tree lists itself among its kids: reading it never ends.
QByteArray pageTreeListingItself();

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

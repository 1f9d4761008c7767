#pragma once
// How long a test waits for something that is sure to happen: a cycle's end,
// a job on the print queue, a process's line or exit, a worker's return.
// The bound only ends a wait that would otherwise hang, so that the test
// fails with its own message; it is never the thing a test checks, and no
// run comes near it. CI is a busy two-core machine and the sanitized tree is
// about ten times slower than the release one: a wait sized from a run on a
// developer's machine (thirty seconds for a cycle) failed there. It stays
// below CTest's bound on one test (300 s) so that a wait that does run out
// is reported by the test, not killed by CTest.
//
// A test that checks something does NOT happen waits for a later event that
// shows it did not (servePostedEvents, the end of the work that would have
// done it), never for a span of time.
//
// Header only, beside the test support library, so that the benchmarks
// that share the tests' fixtures can use it without linking that library.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <memory>

namespace zk::test {

inline constexpr std::chrono::minutes kEventWait{4};
inline constexpr int kEventWaitMs = static_cast<int>(std::chrono::milliseconds(kEventWait).count());

// Serves the calling (main) thread's events until ready() holds; false when
// timeoutMs passed first. Between rounds it sleeps a little: on two cores a
// loop that only polled would take one of them from the work it waits for.
template <class Ready> bool serveEventsUntil(Ready ready, int timeoutMs = kEventWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!ready())
            QThread::msleep(2);
    }
    return true;
}

// Serves the main thread's events until every event posted to it before the
// call (a worker's hand-over, a queued refresh) has been delivered: a marker
// posted now arrives after them. What they had not done by then, nothing
// queued so far asked for.
inline bool servePostedEvents(int timeoutMs = kEventWaitMs)
{
    auto delivered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [delivered] { *delivered = true; }, Qt::QueuedConnection);
    return serveEventsUntil([&delivered] { return *delivered; }, timeoutMs);
}

} // namespace zk::test

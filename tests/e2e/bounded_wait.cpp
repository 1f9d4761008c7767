/*
 * Checks ready before the bound, so a condition already true succeeds at once. Between checks, it
 * runs pending Qt events for up to 20 ms, then sleeps 100 ms.
 */
#include "bounded_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace zk::test {

::testing::AssertionResult waitUntil(const std::string& what, std::chrono::seconds bound,
                                     const std::function<bool()>& ready,
                                     const std::function<std::string()>& detail)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
    for (;;) {
        if (ready())
            return ::testing::AssertionSuccess();
        // The bound is tested only after a poll, so there is always one poll past it. With a bound
        // of 5 s, it fails once more than 5000 ms have elapsed.
        if (clock.elapsed() > limitMs)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(100);
    }
    auto failure = ::testing::AssertionFailure()
                   << what << " did not happen within " << bound.count() << " s";
    if (detail)
        failure << " (last seen: " << detail() << ")";
    return failure;
}

} // namespace zk::test

/*
 * The constructor starts TMyThread's shutdown, waits for running work and then delivers every
 * posted event. The destructor calls beginShutdown(false).
 */
#include "support/dropped_completions.h"

#include "core/base/mythread.h"
#include "support/event_wait.h"

#include <QCoreApplication>

namespace zk::test {

DroppedCompletions::DroppedCompletions()
{
    TMyThread::beginShutdown();
    TMyThread::WaitForAll(kEventWaitMs);
    QCoreApplication::sendPostedEvents();
}

DroppedCompletions::~DroppedCompletions()
{
    TMyThread::beginShutdown(false);
}

} // namespace zk::test

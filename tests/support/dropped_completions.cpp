#include "support/dropped_completions.h"

#include "core/base/mythread.h"

#include <QCoreApplication>

namespace zk::test {

DroppedCompletions::DroppedCompletions()
{
    TMyThread::beginShutdown();
    TMyThread::WaitForAll(30000);
    QCoreApplication::sendPostedEvents();
}

DroppedCompletions::~DroppedCompletions()
{
    TMyThread::beginShutdown(false);
}

} // namespace zk::test

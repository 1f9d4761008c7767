#include "core/base/application.h"

#include "core/base/mythread.h"

#include <QCoreApplication>

namespace zk {

void FecharAplicativo()
{
    postToMainThread([] { QCoreApplication::quit(); });
}

} // namespace zk

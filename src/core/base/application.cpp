#include "core/base/application.h"

#include "core/base/mythread.h"

#include <QCoreApplication>

namespace zk {

void FecharAplicativo()
{
    // exit rather than quit: in Qt 6 quit first asks every window to close,
    // and the main window refuses (closing it only asks whether to end).
    postToMainThread([] { QCoreApplication::exit(0); });
}

} // namespace zk

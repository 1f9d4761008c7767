// The program's entry point.
#include "core/base/mythread.h"
#include "core/base/paths.h"
#include "shell/frm_background.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZelkoriaImpressao"));
    zk::Paths::ensureFolder(zk::ObterCaminhoSistema());

    // The window installs itself as the program's screen services and takes
    // them back when it goes.
    zk::TFrmBackGround window;
    window.showMaximized();
    const int code = QApplication::exec();

    // No completion runs any more and workers waiting on the main thread are
    // let go; running work gets a bounded moment to end.
    zk::TMyThread::beginShutdown();
    zk::TMyThread::WaitForAll(5000);
    return code;
}

// The program's entry point.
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
    return QApplication::exec();
}

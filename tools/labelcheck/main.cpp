// labelcheck: the label wizard's lookup and printing from the command line
// (see labelcheck.h). Runs without a display.
#include "core/base/paths.h"
#include "labelcheck.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZelkoriaImpressao"));
    zk::Paths::ensureFolder(zk::ObterCaminhoSistema());
    QTextStream out(stdout);
    QTextStream err(stderr);
    return zk::labelcheck::run(QApplication::arguments().mid(1), out, err);
}

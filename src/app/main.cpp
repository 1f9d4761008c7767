// The program's entry point.
#include "core/base/paths.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZelkoriaImpressao"));
    // Until the main window exists the program prepares its folders and ends.
    zk::Paths::ensureFolder(zk::ObterCaminhoSistema());
    return 0;
}

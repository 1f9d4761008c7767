// synccheck: the synchronization's steps from the command line (see run.h).
#include "core/base/paths.h"
#include "run.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZelkoriaImpressao"));
    zk::Paths::ensureFolder(zk::ObterCaminhoSistema());
    QTextStream out(stdout);
    QTextStream err(stderr);
    return zk::synccheck::run(QCoreApplication::arguments().mid(1), out, err);
}

#pragma once
// The start of the tools that draw (labels, documents): an application with
// the screens' platform, offscreen unless the caller chose one, the
// program's name and folder, and the tool's run on its arguments. Header
// only: the tools that include it link the widgets; synccheck does not.
#include "core/base/paths.h"

#include <QApplication>
#include <QTextStream>

namespace zk::synccheck {

template <class Run> int executarFerramentaGrafica(int argc, char** argv, Run run)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZelkoriaImpressao"));
    Paths::ensureFolder(ObterCaminhoSistema());
    QTextStream out(stdout);
    QTextStream err(stderr);
    return run(QApplication::arguments().mid(1), out, err);
}

} // namespace zk::synccheck

/*
 * Runs the editor dialog modally on the report and returns whether it saved.
 */
#include "report/screens/abrireditormodelo.h"

namespace zk::report {

bool EditarModelo(Report& report, QWidget* parent, EditorOptions options)
{
    EditorModeloDialog dialog(report, options, parent);
    dialog.exec();
    return dialog.wasSaved();
}

} // namespace zk::report

#pragma once
// The template editor's entry point, for the screens that customise a
// template (label printing, automatic-printing configuration): opens the
// modal "Editor de modelo" on the report with the datasets the caller
// registered, and returns true when the template was saved to its file.
#include "report/screens/editormodelodialog.h"

class QWidget;

namespace zk::report {

bool EditarModelo(Report& report, QWidget* parent, EditorOptions options = {});

} // namespace zk::report

#pragma once
// Fonts the templates ask for, mapped to the metric-compatible families
// installed here (Arial -> Liberation Sans and so on), sized in the
// painting units of prepared pages.
#include "report/reportmodel.h"

#include <QFont>

namespace zk::report {

// Installs the family substitutions once per process.
void installFontSubstitutions();

// A font whose pixel size is in hundredths of a millimetre.
QFont makeFont(const TemplateFont& wanted);

} // namespace zk::report

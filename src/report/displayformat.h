#pragma once
// A text object's display format applied to one value: numbers with
// FormatFloat or Format patterns, dates with FormatDateTime patterns,
// booleans as "false,true" pairs; separators may be overridden per object.
#include "report/reportmodel.h"

#include <QString>
#include <QVariant>

namespace zk::report {

// Null gives ""; a value the format cannot take is shown with no format.
QString applyDisplayFormat(const QVariant& value, const DisplayFormat& format);

} // namespace zk::report

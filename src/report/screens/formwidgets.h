#pragma once
// Small builders shared by the template editor's property forms: millimetre
// boxes that report only committed values, and named widgets (the names let
// tests and support staff find a field).
#include <QString>

class QCheckBox;
class QDoubleSpinBox;
class QWidget;

namespace zk::report {

QDoubleSpinBox* millimetreBox(QWidget* parent, const QString& objectName, double minimum, double maximum);
QCheckBox* namedCheckBox(QWidget* parent, const QString& text, const QString& objectName);

} // namespace zk::report

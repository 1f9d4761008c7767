#include "report/screens/formwidgets.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

namespace zk::report {

QDoubleSpinBox* millimetreBox(QWidget* parent, const QString& objectName, double minimum, double maximum)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(objectName);
    box->setRange(minimum, maximum);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    // One edit per committed value, not one per key typed.
    box->setKeyboardTracking(false);
    return box;
}

QCheckBox* namedCheckBox(QWidget* parent, const QString& text, const QString& objectName)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    return box;
}

} // namespace zk::report

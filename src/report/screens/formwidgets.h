#pragma once
// Small builders shared by the template editor's property forms: millimetre
// boxes that report only committed values, and named widgets (the names let
// tests and support staff find a field).
//
// Measures are shown the Brazilian way, as prices are elsewhere in the
// program ("111,00 mm"); a typed point is taken as the decimal comma, since
// the point is what a number pad and the template files use.
#include <QDoubleSpinBox>
#include <QString>

class QCheckBox;
class QWidget;

namespace zk::report {

class MillimetreBox : public QDoubleSpinBox
{
public:
    explicit MillimetreBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
};

// A measure as the editor shows it: "12,5" (at most two decimals, no
// trailing zeros).
QString millimetreText(double mm);

QDoubleSpinBox* millimetreBox(QWidget* parent, const QString& objectName, double minimum, double maximum);
QCheckBox* namedCheckBox(QWidget* parent, const QString& text, const QString& objectName);

} // namespace zk::report

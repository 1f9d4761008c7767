/*
 * Implements millimetre spin boxes that show Brazilian Portuguese numbers and rewrite a typed
 * point to the decimal comma before Qt validates, parses or fixes the text. Also provides the
 * helper that formats a measure and builders for named widgets.
 */
#include "report/screens/formwidgets.h"

#include <QCheckBox>
#include <QLocale>

namespace zk::report {
namespace {

const QLocale& brazilian()
{
    // Made once on first use and shared by every box and by millimetreText.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// The group separator is never shown in these boxes, so a point can only
// mean the decimal comma.
QString withComma(QString text)
{
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

} // namespace

MillimetreBox::MillimetreBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    QLocale locale = brazilian();
    // Dropping the group separator here is what lets withComma treat every point as the decimal
    // comma.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(locale);
    setGroupSeparatorShown(false);
}

QValidator::State MillimetreBox::validate(QString& text, int& pos) const
{
    text = withComma(text);
    return QDoubleSpinBox::validate(text, pos);
}

double MillimetreBox::valueFromText(const QString& text) const
{
    return QDoubleSpinBox::valueFromText(withComma(text));
}

void MillimetreBox::fixup(QString& input) const
{
    input = withComma(input);
    QDoubleSpinBox::fixup(input);
}

QString millimetreText(double mm)
{
    // For 12.5 this gives "12,50", which loses its trailing zero to become "12,5". For 3.0 the
    // result "3,00" becomes "3," and then "3". A group point is removed last, so 1234.0 goes
    // "1.234,00", then "1.234", then "1234".
    QString text = brazilian().toString(mm, 'f', 2);
    if (text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char(',')))
            text.chop(1);
    }
    return text.remove(QLatin1Char('.'));
}

QDoubleSpinBox* millimetreBox(QWidget* parent, const QString& objectName, double minimum, double maximum)
{
    auto* box = new MillimetreBox(parent);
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

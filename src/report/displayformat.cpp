/*
 * Applies one text object's display format to a value. The format's separators override the
 * defaults by their first character; the kind then picks the FormatFloat, Format, FormatDateTime
 * or boolean-pair formatter. Any value the chosen formatter cannot take falls back to defaultText.
 */
#include "report/displayformat.h"

#include "report/expression.h"
#include "report/formatting.h"

namespace zk::report {

QString applyDisplayFormat(const QVariant& v, const DisplayFormat& f)
{
    // Null or invalid gives empty text before any format applies.
    if (!v.isValid() || v.isNull())
        return {};
    NumberSeparators seps;
    // Only the first character of each separator is used; an empty one keeps the NumberSeparators
    // default.
    if (!f.decimalSeparator.isEmpty())
        seps.decimal = f.decimalSeparator[0];
    if (!f.thousandSeparator.isEmpty())
        seps.thousands = f.thousandSeparator[0];
    switch (f.kind) {
    case DisplayFormat::Kind::Numeric: {
        const auto n = toNumber(v);
        // Blank text is shown as itself rather than formatted as a number.
        if (!n || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
            return defaultText(v);
        // A pattern with '%' goes to formatValues, Format style; any other pattern goes to
        // formatFloat. A pattern formatValues rejects shows the value unformatted.
        if (f.pattern.contains(QLatin1Char('%'))) {
            try {
                return formatValues(f.pattern, {*n}, seps);
            } catch (const std::invalid_argument&) {
                return defaultText(v);
            }
        }
        return formatFloat(f.pattern, *n, seps);
    }
    case DisplayFormat::Kind::DateTime: {
        const auto dt = toDateTime(v);
        return dt ? formatDateTime(f.pattern, *dt) : defaultText(v);
    }
    case DisplayFormat::Kind::Boolean: {
        // With pattern "Não,Sim" a false value gives "Não" and a true one "Sim"; any split other
        // than exactly two parts falls back.
        const auto parts = f.pattern.split(QLatin1Char(','));
        if (parts.size() == 2)
            return truthy(v) ? parts[1] : parts[0];
        return defaultText(v);
    }
    case DisplayFormat::Kind::Text:
    // Text and None apply no formatting.
    case DisplayFormat::Kind::None:
        break;
    }
    return defaultText(v);
}

} // namespace zk::report

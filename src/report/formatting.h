#pragma once
// Number and date formatting with the semantics templates were written for
// (FormatFloat, FormatDateTime and Format patterns), always in the Brazilian
// regional settings: "," decimal, "." thousands, day/month/year.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace zk::report {

struct NumberSeparators
{
    QChar decimal = QLatin1Char(',');
    QChar thousands = QLatin1Char('.');
};

// "0" and "#" placeholders, "," anywhere turns thousands grouping on, "."
// marks the decimal point, 'quoted' and "quoted" literals, sections
// "positive;negative;zero". An empty pattern gives FloatToStr's text.
QString formatFloat(const QString& pattern, double value, NumberSeparators seps = {});

// d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz, "/" and ":" and
// quoted literals; "m" right after an hour means minutes. Brazilian names.
QString formatDateTime(const QString& pattern, const QDateTime& value);

// %d %s %f %n %m %e %g %x with width, "-" and precision, "%%".
// Throws std::invalid_argument on a pattern that does not match its values.
QString formatValues(const QString& pattern, const QVariantList& values, NumberSeparators seps = {});

// The text of a number with up to 15 significant digits and no grouping.
QString floatToStr(double value, NumberSeparators seps = {});

// The text of a value with no format: pt-BR numbers without grouping,
// dates "dd/MM/yyyy", date-times "dd/MM/yyyy HH:mm:ss", null as "".
QString defaultText(const QVariant& value);

// Reads a date-time from a value: dates, date-times, "yyyy-MM-dd[ HH:mm:ss]",
// ISO text or "dd/MM/yyyy[ HH:mm[:ss]]".
std::optional<QDateTime> toDateTime(const QVariant& value);

// Reads a number from a value; text accepts "1.234,5" and "1234.5".
std::optional<double> toNumber(const QVariant& value);

bool isNumeric(const QVariant& value);

} // namespace zk::report

/*
 * Formats dates in the service, SQL and screen styles and parses text back into local QDateTime
 * values. parseLenient first tries ISO 8601 with an optional zone, then the service's dd-MM-yyyy
 * form. Failing both, it falls back to parseRegional, which takes day/month/year or a time alone.
 * Every parse builds through withTime and makeTime, which return nothing for impossible dates or
 * times.
 */
#include "core/base/datefmt.h"

#include <QRegularExpression>

namespace zk {
namespace {

std::optional<QTime> makeTime(const QString& h, const QString& m, const QString& s, const QString& fraction)
{
    // Only the first three fraction digits count, padded on the right: ".5" gives 500 ms and
    // ".1234" gives 123.
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime t(h.toInt(), m.toInt(), s.isEmpty() ? 0 : s.toInt(), ms);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// The date with the time captured from hourGroup on (hour, minute, second
// and, when fractionGroup is given, the fraction); midnight when no time was
// written. Nothing when either is not a real date or time.
std::optional<QDateTime> withTime(const QDate& date, const QRegularExpressionMatch& m, int hourGroup,
                                  int fractionGroup = -1)
{
    if (!date.isValid())
        return std::nullopt;
    if (m.capturedLength(hourGroup) == 0)
        return QDateTime(date, QTime(0, 0));
    const auto time = makeTime(m.captured(hourGroup), m.captured(hourGroup + 1), m.captured(hourGroup + 2),
                               fractionGroup < 0 ? QString() : m.captured(fractionGroup));
    if (!time)
        return std::nullopt;
    return QDateTime(date, *time);
}

int fullYear(const QString& y)
{
    const int v = y.toInt();
    // Two-digit years pivot at 50: "49" gives 2049 and "50" gives 1950; longer years are taken as
    // written.
    if (y.size() > 2)
        return v;
    return v < 50 ? 2000 + v : 1900 + v;
}

} // namespace

QString DateFmt::servico(const QDateTime& value)
{
    return value.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

QString DateFmt::sql(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DateFmt::sqlDia(const QDate& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateFmt::tela(const QDateTime& value)
{
    return value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QDateTime DateFmt::zero()
{
    // Midnight of 1899-12-30, whose date also stands under a time written alone in parseRegional.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

std::optional<QDateTime> DateFmt::parseRegional(const QString& text)
{
    static const QRegularExpression dateTime(QStringLiteral(
        R"(^(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?$)"));
    static const QRegularExpression timeOnly(
        QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?$)"));
    const QString t = text.trimmed();
    auto m = dateTime.match(t);
    if (m.hasMatch())
        return withTime(QDate(fullYear(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt()), m, 4,
                        7);
    m = timeOnly.match(t);
    if (m.hasMatch())
        return withTime(zero().date(), m, 1, 4);
    return std::nullopt;
}

std::optional<QDateTime> DateFmt::parseLenient(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|[+-]\d{2}:?\d{2})?$)"));
    static const QRegularExpression service(
        QStringLiteral(R"(^(\d{2})-(\d{2})-(\d{4})(?:\s+(\d{2}):(\d{2})(?::(\d{2}))?)?$)"));
    const QString t = text.trimmed();
    auto m = iso.match(t);
    if (m.hasMatch()) {
        const auto local =
            withTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()), m, 4, 7);
        const QString zone = m.captured(8);
        if (!local || zone.isEmpty())
            return local;
        int offsetSeconds = 0;
        if (zone != QLatin1String("Z")) {
            QString digits = zone.mid(1);
            digits.remove(QLatin1Char(':'));
            // "-03:00" leaves digits "0300", so 3 * 60 + 0 minutes gives 10800 seconds, negated to
            // -10800.
            offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60;
            if (zone.startsWith(QLatin1Char('-')))
                offsetSeconds = -offsetSeconds;
        }
        // The written time is read at its stated offset and converted to local time; "Z" keeps
        // offset 0, meaning UTC.
        return QDateTime(local->date(), local->time(), Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
    }
    m = service.match(t);
    if (m.hasMatch())
        return withTime(QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()), m, 4);
    // Any other text gets the regional forms, which also return nothing when they do not match.
    return parseRegional(t);
}

} // namespace zk

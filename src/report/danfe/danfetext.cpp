/*
 * Formats the NF-e's XML values for the printed page. When a value is not in the form a function
 * expects, it comes back as given; time instead returns an empty string. Dates and times are read
 * from the first 19 characters of the ISO text, without the UTC offset.
 */
#include "report/danfe/danfetext.h"

#include "core/base/text.h"
#include "report/formatting.h"

#include <QDateTime>
#include <cmath>

namespace zk::report::danfe {
namespace {

bool allDigits(const QString& s)
{
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // An empty string is not counted as digits, so cep and invoiceNumber return it as given.
    return !s.isEmpty();
}

// The date and time as written, without the UTC offset.
QDateTime localPart(const QString& iso)
{
    // Only the "yyyy-MM-ddTHH:mm:ss" head is read. A text holding only a date falls back to that
    // date at midnight.
    const QString head = iso.trimmed().left(19);
    QDateTime dt = QDateTime::fromString(head, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(head.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

} // namespace

QString number(const QString& xmlValue, int decimals)
{
    const QString v = xmlValue.trimmed();
    if (v.isEmpty())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Past this no amount or quantity of an invoice is exact to its decimals
    // nor fits its box; such a value (and NaN or infinity) prints as written.
    constexpr double kLargestShown = 1e15;
    if (!ok || !std::isfinite(d) || std::abs(d) >= kLargestShown)
        return v;
    QString pattern = QStringLiteral("###,###,##0");
    if (decimals > 0)
        pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return formatFloat(pattern, d);
}

QString groupedKey(const QString& key)
{
    QString out;
    // The key is cut into groups of four joined by single spaces, and the last group may be
    // shorter; 44 digits give 11 groups.
    for (qsizetype i = 0; i < key.size(); i += 4) {
        if (i > 0)
            out += QLatin1Char(' ');
        out += key.mid(i, 4);
    }
    return out;
}

QString cnpjCpf(const QString& digits)
{
    const QString masked = FormatarCpfCnpj(digits);
    // An empty result from the mask means the digits are returned unmasked.
    return masked.isEmpty() ? digits : masked;
}

QString cep(const QString& digits)
{
    if (allDigits(digits) && digits.size() == 8)
        return digits.left(5) + QLatin1Char('-') + digits.mid(5);
    return digits;
}

QString invoiceNumber(const QString& nNF)
{
    // Anything other than 1 to 9 digits is returned as given. For example, "1234" is padded to
    // "000001234" and printed "000.001.234".
    if (!allDigits(nNF) || nNF.size() > 9)
        return nNF;
    const QString padded = nNF.rightJustified(9, QLatin1Char('0'));
    return QStringLiteral("%1.%2.%3").arg(padded.mid(0, 3), padded.mid(3, 3), padded.mid(6, 3));
}

QString date(const QString& isoDateTime)
{
    const QDateTime dt = localPart(isoDateTime);
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : isoDateTime;
}

QString time(const QString& isoDateTime)
{
    const QDateTime dt = localPart(isoDateTime);
    // A text of 10 characters or fewer, a date alone, gives no time rather than the fallback's
    // "00:00:00".
    return dt.isValid() && isoDateTime.size() > 10 ? dt.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString freightMode(const QString& modFrete)
{
    static const char* const kModes[] = {"0 - Emitente", "1 - Destinatário", "2 - Terceiros",
                                         "3 - Próprio Remetente", "4 - Próprio Destinatário"};
    bool ok = false;
    const int m = modFrete.toInt(&ok);
    // The codes 0 to 4 index kModes directly, 9 is handled on its own, and any other code is
    // returned as given.
    if (ok && m >= 0 && m <= 4)
        return QString::fromUtf8(kModes[m]);
    if (ok && m == 9)
        return QStringLiteral("9 - Sem Frete");
    return modFrete;
}

} // namespace zk::report::danfe

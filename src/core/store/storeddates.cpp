/*
 * Reads date and time texts into DateTimeParts by walking UTF-8 bytes with a position index, and
 * writes the fixed stored and regional texts. parseDateTimeParts chooses the form from the first
 * number and the character after it, then hands times to readTime and zones to skipZone. Writers
 * given an invalid QDateTime, QDate or QTime return an empty text.
 */
#include "core/store/storeddates.h"

#include "core/base/datefmt.h"

#include <cstdio>

namespace zk {

namespace {

// Reads 1 to maxDigits decimal digits at pos.
bool readNumber(std::string_view s, size_t& pos, int minDigits, int maxDigits, int& out)
{
    // At most maxDigits digits are read, and fewer than minDigits fails. For example, "12345" with
    // a maximum of 4 yields 1234 and leaves pos on the '5'. pos moves even when the read fails.
    int n = 0;
    int digits = 0;
    while (pos < s.size() && digits < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        n = n * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits < minDigits)
        return false;
    out = n;
    return true;
}

bool readTime(std::string_view s, size_t& pos, DateTimeParts& p)
{
    // Hour and minute are required and seconds are optional. "9:05" gives 9, 5, 0.
    if (!readNumber(s, pos, 1, 2, p.hour) || pos >= s.size() || s[pos] != ':')
        return false;
    ++pos;
    if (!readNumber(s, pos, 1, 2, p.minute))
        return false;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!readNumber(s, pos, 1, 2, p.second))
            return false;
        if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
            // A fraction after '.' or ',' is checked for digits and then dropped.
            ++pos;
            int fraction = 0;
            if (!readNumber(s, pos, 1, 9, fraction))
                return false;
        }
    }
    // hasTime is set before the range check, but a failed check makes the whole parse fail.
    p.hasTime = true;
    return p.hour < 24 && p.minute < 60 && p.second < 60;
}

// A zone suffix of an ISO text: "Z", "+hh:mm", "-hhmm".
bool skipZone(std::string_view s, size_t& pos)
{
    // The zone is only passed over and never applied. A missing zone is accepted.
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
        return true;
    }
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        ++pos;
        int h = 0, m = 0;
        if (!readNumber(s, pos, 2, 2, h))
            return false;
        if (pos < s.size() && s[pos] == ':')
            ++pos;
        readNumber(s, pos, 2, 2, m);
    }
    return true;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Trailing CR and LF are trimmed too, so a line read from a file still parses.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<DateTimeParts> parseDateTimeParts(std::string_view text)
{
    const std::string_view s = trimmed(text);
    if (s.empty())
        return std::nullopt;
    DateTimeParts p;
    size_t pos = 0;
    int first = 0;
    // The first number takes up to four digits. Its length then chooses the form: exactly four
    // before '-' means year first, and one or two before '/' means day first.
    if (!readNumber(s, pos, 1, 4, first))
        return std::nullopt;
    const size_t firstDigits = pos;
    if (pos < s.size() && s[pos] == ':') {
        // A time alone.
        pos = 0;
        if (!readTime(s, pos, p) || pos != s.size())
            return std::nullopt;
        return p;
    }
    if (pos < s.size() && s[pos] == '-' && firstDigits == 4) {
        // Year-month-day.
        p.year = first;
        ++pos;
        if (!readNumber(s, pos, 1, 2, p.month) || pos >= s.size() || s[pos] != '-')
            return std::nullopt;
        ++pos;
        if (!readNumber(s, pos, 1, 2, p.day))
            return std::nullopt;
    } else if (pos < s.size() && s[pos] == '/' && firstDigits <= 2) {
        // Day/month/year (the regional order).
        p.day = first;
        ++pos;
        if (!readNumber(s, pos, 1, 2, p.month) || pos >= s.size() || s[pos] != '/')
            return std::nullopt;
        ++pos;
        // The regional form requires exactly four year digits, so a two-digit year fails.
        if (!readNumber(s, pos, 4, 4, p.year))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    p.hasDate = true;
    // QDate::isValid rejects a day beyond its month's length, including 29 February outside leap
    // years.
    if (!QDate::isValid(p.year, p.month, p.day))
        return std::nullopt;
    if (pos < s.size()) {
        if (s[pos] != ' ' && s[pos] != 'T')
            return std::nullopt;
        // A run of spaces or 'T' may sit between date and time. Once a separator appears, a time
        // must follow and the text must end exactly after the time and zone; a date alone keeps
        // midnight with hasTime false.
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T'))
            ++pos;
        if (!readTime(s, pos, p) || !skipZone(s, pos) || pos != s.size())
            return std::nullopt;
    }
    return p;
}

std::optional<DateTimeParts> parseDateTimeParts(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return parseDateTimeParts(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::optional<QDateTime> parseDateTimeText(const QString& text)
{
    const auto p = parseDateTimeParts(text);
    if (!p)
        return std::nullopt;
    return QDateTime(QDate(p->year, p->month, p->day), QTime(p->hour, p->minute, p->second));
}

QString storedDateTimeText(const DateTimeParts& p)
{
    char buf[32];
    // The fields are zero-padded to fixed widths, so equal forms sort correctly as text. The
    // ASCII-only buffer makes fromLatin1 exact.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return QString::fromLatin1(buf);
}

QString storedDateText(const DateTimeParts& p)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return QString::fromLatin1(buf);
}

QString storedTimeText(const DateTimeParts& p)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return QString::fromLatin1(buf);
}

QString storedDateTimeText(const QDateTime& value)
{
    return value.isValid() ? DateFmt::sql(value) : QString();
}

QString storedDateText(const QDate& value)
{
    return value.isValid() ? DateFmt::sqlDia(value) : QString();
}

QString storedTimeText(const QTime& value)
{
    return value.isValid() ? value.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QDateTime zeroDateTime()
{
    return DateFmt::zero();
}

QString regionalDateTimeText(const QDateTime& value)
{
    return value.isValid() ? DateFmt::tela(value) : QString();
}

QString regionalDateText(const QDate& value)
{
    return value.isValid() ? value.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace zk

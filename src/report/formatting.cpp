/*
 * Turns numbers, dates and variants into text under the template language's rules, and reads
 * numbers and dates back from variants. formatFloat splits a pattern into sections and hands one
 * to applySection, which tokenises it and fills its placeholders from fixedDecimal's
 * decimal-rounded digit string. formatValues walks printf-like specifiers and sends fixed-point
 * numbers through fixedText, which shares fixedDecimal and group. formatDateTime scans runs of
 * letters and decides whether "m" means minutes or month from the token before it. toNumber,
 * toDateTime and defaultText convert QVariant values, counting dates as days from 30/12/1899.
 */
#include "report/formatting.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace zk::report {
namespace {

// Built once, on first use, as a function-local static and shared by every formatDateTime call for
// day and month names.
const QLocale& ptBR()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// Splits the pattern into sections at ";" outside quotes.
QStringList sections(const QString& pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    // A quote opens a span that lasts until the same quote character appears again, so ";" inside
    // 'a;b' stays in its section; an unterminated quote takes the rest of the pattern.
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is always appended, so a trailing ";" yields an empty section, which
    // formatFloat treats as absent.
    out.append(cur);
    return out;
}

// One element of a section: a required digit ("0"), an optional digit ("#") or literal text
// printed as written.
struct Token
{
    enum Kind
    {
        Digit0,
        DigitHash,
        Literal
    } kind;
    QString text;
};

// Fixed-point text of a non-negative value with the given decimals, rounding
// half away from zero on the value's 15 significant digits (so 2.675 gives
// 2.68, as templates expect, not the binary neighbour 2.67).
QString fixedDecimal(double absValue, int decimals)
{
    // 14 decimals in scientific form give exactly 15 significant digits. For example, 2.675
    // becomes "2.67500000000000e+00", which gives the digits "267500000000000", exponent 0 and
    // point 1.
    const QString e = QString::number(absValue, 'e', 14);
    const int ePos = static_cast<int>(e.indexOf(QLatin1Char('e')));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    const int point = exponent + 1; // digits before the decimal point
    QString intPart;
    QString frac;
    // Values below 1 get zeros after the point: 0.00123 has exponent -3 and point -2, so frac is
    // "00" followed by the digits.
    if (point <= 0) {
        intPart = QStringLiteral("0");
        frac = QString(-point, QLatin1Char('0')) + digits;
    } else if (point >= digits.size()) {
        intPart = digits + QString(point - digits.size(), QLatin1Char('0'));
    } else {
        intPart = digits.left(point);
        frac = digits.mid(point);
    }
    // Only the first dropped digit decides the rounding, half away from zero on the magnitude. In
    // the 2.675 case, frac[2] is '5', so the result rounds up.
    const bool roundUp = frac.size() > decimals && frac[decimals] >= QLatin1Char('5');
    frac = frac.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    QString all = intPart + frac;
    // The carry runs leftwards through the joined digits; when every digit was 9 a leading 1 is
    // added. For 9.996 at 2 decimals, "999" becomes "000" and then "1000", giving 10.00.
    if (roundUp) {
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0) {
            if (all[i] == QLatin1Char('9')) {
                all[i] = QLatin1Char('0');
                --i;
            } else {
                all[i] = QChar(all[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            all.prepend(QLatin1Char('1'));
    }
    // Splitting from the right keeps exactly decimals fraction digits even after a carry has
    // lengthened the string; leading zeros are then stripped, keeping one.
    intPart = all.left(all.size() - decimals);
    frac = all.right(decimals);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    return decimals > 0 ? intPart + QLatin1Char('.') + frac : intPart;
}

// Tokens are split at the first "." into integer and fraction parts. The magnitude is rounded to
// as many decimals as there are fraction placeholders, and its digits are then poured into the
// placeholders. negative only prefixes a "-".
QString applySection(const QString& section, double absValue, NumberSeparators seps, bool negative)
{
    std::vector<Token> intPart;
    std::vector<Token> fracPart;
    bool grouping = false;
    bool inFrac = false;
    bool anyPlaceholder = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        auto& target = inFrac ? fracPart : intPart;
        // A quoted literal runs to the matching quote; without one it takes the rest of the
        // section and the loop ends.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = section.indexOf(c, i + 1);
            const QString lit = section.mid(i + 1, end < 0 ? -1 : end - i - 1);
            target.push_back({Token::Literal, lit});
            i = end < 0 ? static_cast<int>(section.size()) : end;
        } else if (c == QLatin1Char('0')) {
            target.push_back({Token::Digit0, {}});
            anyPlaceholder = true;
        } else if (c == QLatin1Char('#')) {
            target.push_back({Token::DigitHash, {}});
            anyPlaceholder = true;
        } else if (c == QLatin1Char('.') && !inFrac) {
            inFrac = true;
        } else if (c == QLatin1Char(',')) {
            grouping = true;
        } else {
            target.push_back({Token::Literal, QString(c)});
        }
    }
    if (!anyPlaceholder) {
        // A section with no digits prints its literals as written.
        QString out;
        for (const auto& t : intPart)
            out += t.text;
        return out;
    }

    // decMax counts the fraction placeholders and decMin is the position of the last "0" among
    // them. With "0.0#", 1.50 prints 1,5 and 1.00 prints 1,0: trailing zeros are trimmed down to
    // decMin.
    int decMax = 0;
    int decMin = 0;
    for (const auto& t : fracPart) {
        if (t.kind != Token::Literal) {
            ++decMax;
            if (t.kind == Token::Digit0)
                decMin = decMax;
        }
    }
    const QString fixed = fixedDecimal(absValue, decMax);
    const int dot = static_cast<int>(fixed.indexOf(QLatin1Char('.')));
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    QString fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    while (fracDigits.size() > decMin && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);

    // intMin counts the placeholders from the first "0" onward, so "#0#" requires two integer
    // digits and "##0" requires one.
    int intPlaceholders = 0;
    int intMin = 0;
    bool seenZero = false;
    for (const auto& t : intPart) {
        if (t.kind == Token::Literal)
            continue;
        ++intPlaceholders;
        if (t.kind == Token::Digit0)
            seenZero = true;
        if (seenZero)
            ++intMin;
    }
    // A zero integer part is emptied so that "#" placeholders print nothing: 0.5 with "#.##" gives
    // ",5", while "0.##" pads it back to "0,5".
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    while (intDigits.size() < intMin)
        intDigits.prepend(QLatin1Char('0'));

    QString out;
    if (negative)
        out += QLatin1Char('-');
    // Digits fill the integer placeholders right-aligned; the first one takes
    // any excess digits.
    const int digitCount = static_cast<int>(intDigits.size());
    int next = 0;
    int placeholderIndex = 0;
    // Called after next has already moved past the digit. It adds a separator whenever the digits
    // still to come are a positive multiple of three, so 1234567 reads 1.234.567 however the
    // placeholders split the digits.
    auto emitDigit = [&](QChar d) {
        out += d;
        const int remaining = digitCount - next;
        if (grouping && remaining > 0 && remaining % 3 == 0)
            out += seps.thousands;
    };
    for (const auto& t : intPart) {
        if (t.kind == Token::Literal) {
            out += t.text;
            continue;
        }
        const int placeholdersLeft = intPlaceholders - placeholderIndex; // including this one
        ++placeholderIndex;
        const int digitsLeft = digitCount - next;
        int take = 0;
        // The first placeholder takes every digit beyond one per later placeholder; each later
        // placeholder takes one digit once the remaining digits cover the remaining placeholders.
        // With "#,##0", "12345" gives 12 then 3, 4, 5, and "7" lands only on the last placeholder.
        if (placeholdersLeft == intPlaceholders)
            take = std::max(0, digitsLeft - (placeholdersLeft - 1));
        else
            take = digitsLeft >= placeholdersLeft ? 1 : 0;
        for (int k = 0; k < take; ++k)
            emitDigit(intDigits[next++]);
    }
    // When every placeholder is after the ".", the integer digits still print, after the integer
    // literals.
    if (intPlaceholders == 0) {
        while (next < digitCount)
            emitDigit(intDigits[next++]);
    }
    // Placeholders beyond the digits left by the trim print nothing, and the separator is written
    // only before the first digit actually printed, so 2 with "0.##" gives "2".
    int fracIndex = 0;
    bool pointWritten = false;
    for (const auto& t : fracPart) {
        if (t.kind == Token::Literal) {
            out += t.text;
            continue;
        }
        if (fracIndex < fracDigits.size()) {
            if (!pointWritten) {
                out += seps.decimal;
                pointWritten = true;
            }
            out += fracDigits[fracIndex];
        }
        ++fracIndex;
    }
    return out;
}

// Width is a minimum only; longer text is never cut.
QString pad(const QString& text, int width, bool left)
{
    if (width <= 0 || text.size() >= width)
        return text;
    return left ? text.leftJustified(width, QLatin1Char(' ')) : text.rightJustified(width, QLatin1Char(' '));
}

// Same rule as emitDigit on a bare digit string: "1234567" becomes "1.234.567" with ".".
QString group(const QString& digits, QChar sep)
{
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        const int remaining = n - i - 1;
        if (remaining > 0 && remaining % 3 == 0)
            out += sep;
    }
    return out;
}

// Rounds the magnitude first and decides the sign afterwards, so a value that rounds to zero gets
// no "-": -0.004 at 2 decimals gives "0,00". The zero test counts both zeros and separators.
QString fixedText(double value, int precision, NumberSeparators seps, bool grouping)
{
    QString t = fixedDecimal(std::abs(value), precision);
    const int dot = static_cast<int>(t.indexOf(QLatin1Char('.')));
    QString intPart = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (grouping)
        intPart = group(intPart, seps.thousands);
    QString out = intPart;
    if (!frac.isEmpty())
        out += seps.decimal + frac;
    const bool zero =
        QString(intPart + frac).count(QLatin1Char('0')) + QString(intPart + frac).count(seps.thousands) ==
        intPart.size() + frac.size();
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

QString floatToStr(double value, NumberSeparators seps)
{
    if (std::isnan(value) || std::isinf(value))
        return {};
    // -0.0 compares equal to 0, so it prints "0" rather than "-0".
    if (value == 0)
        return QStringLiteral("0");
    // The general form of the template language: 15 significant digits, fixed
    // while there are at most 15 integer digits and the value is at least
    // 0.00001, else a mantissa and a bare exponent ("1E20", "1,5E-7").
    const QString sci = QString::number(value, 'e', 14);
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    const int exponent = sci.mid(e + 1).toInt();
    QString t;
    // The fixed form gets 14 minus exponent decimals, keeping 15 significant digits. 123.456 has
    // exponent 2 and prints with 12 decimals, and the trailing zeros are then cut.
    if (exponent < 15 && exponent >= -5) {
        t = QString::number(value, 'f', std::max(0, 14 - exponent));
    } else {
        t = sci.left(e);
    }
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // The mantissa is trimmed in the same way before the exponent is appended: 2.5e16 gives
    // "2,5E16".
    if (exponent >= 15 || exponent < -5)
        t += QStringLiteral("E%1").arg(exponent);
    // The separator is swapped last because the trimming above looks for ".".
    t.replace(QLatin1Char('.'), seps.decimal);
    return t;
}

QString formatFloat(const QString& pattern, double value, NumberSeparators seps)
{
    if (std::isnan(value) || std::isinf(value))
        return {};
    if (pattern.isEmpty())
        return floatToStr(value, seps);
    // A negative value uses the second section when that section is present and non-empty, printed
    // without a sign since the section supplies its own; otherwise it uses the first section with
    // a "-".
    const QStringList parts = sections(pattern);
    QString section = parts[0];
    bool negative = false;
    if (value < 0) {
        if (parts.size() >= 2 && !parts[1].isEmpty())
            section = parts[1];
        else
            negative = true;
    }
    // A value that rounds to zero uses the zero section, and never shows a sign.
    const QString plain = applySection(section, std::abs(value), seps, false);
    // Only digit characters count: 0.004 with "0.00" renders "0,00", which switches to the zero
    // section, or to the first section if there is none, and drops the sign.
    bool allZero = true;
    for (const QChar c : plain) {
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    }
    if (allZero) {
        negative = false;
        if (parts.size() >= 3 && !parts[2].isEmpty())
            section = parts[2];
        else
            section = parts[0];
        return applySection(section, 0.0, seps, false);
    }
    return applySection(section, std::abs(value), seps, negative);
}

QString formatDateTime(const QString& pattern, const QDateTime& value)
{
    const QLocale& loc = ptBR();
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool lastWasHour = false;
    // An empty pattern means "c", the numeric date, with the time added only when it is not
    // midnight.
    const QString p = pattern.isEmpty() ? QStringLiteral("c") : pattern;
    // Counts consecutive equal letters ignoring case, so "Dd" is a run of two.
    auto run = [&](int i) {
        int n = 1;
        while (i + n < p.size() && p[i + n].toLower() == p[i].toLower())
            ++n;
        return n;
    };
    for (int i = 0; i < p.size();) {
        const QChar c = p[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = static_cast<int>(p.indexOf(c, i + 1));
            out += p.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? static_cast<int>(p.size()) : end + 1;
            continue;
        }
        const int n = run(i);
        // Run lengths 1 and 2 give the day number, 3 the short weekday without its dot, 4 the long
        // weekday, 5 the numeric date, and more the locale's long date.
        if (lc == QLatin1Char('d')) {
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
            else if (n == 3)
                out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat).remove(QLatin1Char('.'));
            else if (n == 4)
                out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5)
                out += d.toString(QStringLiteral("dd/MM/yyyy"));
            else
                out += loc.toString(d, QLocale::LongFormat);
            lastWasHour = false;
            i += n;
        } else if (lc == QLatin1Char('m')) {
            // "m" and "mm" are minutes when only ":", "/", spaces or quoted literals stand between
            // them and an hour, since none of these resets lastWasHour; "mmm" and longer are
            // always month names.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute())
                              : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
            } else if (n == 3) {
                out += loc.monthName(d.month(), QLocale::ShortFormat).remove(QLatin1Char('.'));
            } else {
                out += loc.monthName(d.month(), QLocale::LongFormat);
            }
            lastWasHour = false;
            i += n;
        } else if (lc == QLatin1Char('y')) {
            // "yy" prints the year modulo 100, zero-padded; "yyy" and longer print at least four
            // digits.
            out += n <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            lastWasHour = false;
            i += n;
        } else if (lc == QLatin1Char('h')) {
            out += n == 1 ? QString::number(t.hour())
                          : QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0'));
            lastWasHour = true;
            i += n;
        } else if (lc == QLatin1Char('n')) {
            out += n == 1 ? QString::number(t.minute())
                          : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            lastWasHour = false;
            i += n;
        } else if (lc == QLatin1Char('s')) {
            out += n == 1 ? QString::number(t.second())
                          : QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
            lastWasHour = false;
            i += n;
        } else if (lc == QLatin1Char('z')) {
            // "zzz" and longer pad the milliseconds to three digits; "z" and "zz" print them
            // unpadded.
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'))
                          : QString::number(t.msec());
            lastWasHour = false;
            i += n;
        } else if (lc == QLatin1Char('c') && n == 1) {
            out += d.toString(QStringLiteral("dd/MM/yyyy"));
            if (t.isValid() && (t.hour() || t.minute() || t.second()))
                out += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
            i += 1;
        } else if (c == QLatin1Char('/')) {
            out += QLatin1Char('/');
            ++i;
        } else if (c == QLatin1Char(':')) {
            out += QLatin1Char(':');
            ++i;
        } else {
            // Any other non-space character ends the hour context, so an "m" after it reads as the
            // month.
            out += c;
            if (!c.isSpace())
                lastWasHour = lastWasHour && c == QLatin1Char(':');
            ++i;
        }
    }
    return out;
}

// Each specifier takes the next value in order: an optional "-" for left alignment, a width capped
// at 1000, "." and a precision capped at 100, then a type letter in either case. Values left over
// are ignored; too few values, a trailing "%" spec or an unknown type throws.
QString formatValues(const QString& pattern, const QVariantList& values, NumberSeparators seps)
{
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        bool left = false;
        if (j < pattern.size() && pattern[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int width = 0;
        while (j < pattern.size() && pattern[j].isDigit())
            width = std::min(width * 10 + pattern[j++].digitValue(), 1000);
        int precision = -1;
        if (j < pattern.size() && pattern[j] == QLatin1Char('.')) {
            ++j;
            precision = 0;
            while (j < pattern.size() && pattern[j].isDigit())
                precision = std::min(precision * 10 + pattern[j++].digitValue(), 100);
        }
        if (j >= pattern.size())
            throw std::invalid_argument("formato incompleto");
        const QChar type = pattern[j].toLower();
        i = j;
        if (next >= values.size())
            throw std::invalid_argument("faltam valores para o formato");
        const QVariant v = values[next++];
        QString piece;
        if (type == QLatin1Char('s')) {
            piece = defaultText(v);
            // For %s, the precision truncates the text.
            if (precision >= 0)
                piece = piece.left(precision);
        } else if (type == QLatin1Char('d') || type == QLatin1Char('x')) {
            const auto num = toNumber(v);
            // The 9e18 bound keeps the truncated value inside qlonglong's range before the cast.
            if (!num || !std::isfinite(*num) || std::abs(*num) > 9e18)
                throw std::invalid_argument("valor não numérico para %d");
            const auto n = static_cast<qlonglong>(std::trunc(*num));
            // For %d the precision zero-pads the magnitude before the sign goes on: -5 with "%.3d"
            // gives "-005".
            piece =
                type == QLatin1Char('x') ? QString::number(n, 16).toUpper() : QString::number(std::llabs(n));
            if (precision > 0)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            if (n < 0 && type == QLatin1Char('d'))
                piece.prepend(QLatin1Char('-'));
        } else {
            const auto num = toNumber(v);
            if (!num || !std::isfinite(*num))
                throw std::invalid_argument("valor não numérico para o formato");
            // %f and %n both default to 2 decimals and differ only in grouping.
            if (type == QLatin1Char('f'))
                piece = fixedText(*num, precision < 0 ? 2 : precision, seps, false);
            else if (type == QLatin1Char('n'))
                piece = fixedText(*num, precision < 0 ? 2 : precision, seps, true);
            else if (type == QLatin1Char('m')) {
                // The magnitude is grouped and the sign is put before the currency prefix: -1234.5
                // gives "-R$ 1.234,50".
                piece = fixedText(std::abs(*num), precision < 0 ? 2 : precision, seps, true);
                piece = (*num < 0 ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + piece;
            } else if (type == QLatin1Char('e')) {
                // Here the precision counts significant digits, so "%.3e" of 1234.5 gives
                // "1,23E+03", which the padding below turns into "1,23E+003".
                piece = QString::number(*num, 'E', precision < 0 ? 14 : std::max(0, precision - 1));
                piece.replace(QLatin1Char('.'), seps.decimal);
                // Templates expect at least three exponent digits ("E+003").
                const qsizetype e = piece.lastIndexOf(QLatin1Char('E')) + 2;
                // When no "E" is found, lastIndexOf gives -1 and e is 1, so the range check skips
                // the insert.
                if (e >= 2 && e <= piece.size())
                    piece.insert(e,
                                 QString(std::max<qsizetype>(0, 3 - (piece.size() - e)), QLatin1Char('0')));
            } else if (type == QLatin1Char('g')) {
                // %g defaults to 15 significant digits and always uses at least 1.
                piece = QString::number(*num, 'g', precision < 0 ? 15 : std::max(1, precision));
                piece.replace(QLatin1Char('.'), seps.decimal);
            } else {
                throw std::invalid_argument("tipo de formato desconhecido");
            }
        }
        out += pad(piece, width, left);
    }
    return out;
}

// Booleans, text and dates are not numeric here; toNumber and toDateTime convert them separately.
bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

// Null or invalid values read as 0 and true as -1. Text with a "," is read in pt-BR notation,
// other text in "." notation, and empty or unparsable text gives nullopt.
std::optional<double> toNumber(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    if (isNumeric(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (value.typeId() == QMetaType::QString) {
        QString t = value.toString().trimmed();
        if (t.isEmpty())
            return std::nullopt;
        bool ok = false;
        double d = 0;
        // "1.234,5" becomes "1234.5"; text without a comma is read as written, so "1.234" alone is
        // 1.234.
        if (t.contains(QLatin1Char(','))) {
            t.remove(QLatin1Char('.'));
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        }
        d = t.toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        // Days since 30/12/1899, as the template language counts dates.
        const QDateTime dt = value.toDateTime();
        static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        // 86400000 milliseconds make a day, so noon on 31/12/1899 gives 1.5.
        return epoch.msecsTo(dt) / 86400000.0;
    }
    return std::nullopt;
}

std::optional<QDateTime> toDateTime(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time lands on 30/12/1899, day zero of the numeric scale, so it matches toNumber's
        // count.
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default:
        break;
    }
    if (isNumeric(value)) {
        // Days since the epoch; a number beyond the years a date can hold is
        // no date (its milliseconds would not fit 64 bits).
        static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        const double days = value.toDouble();
        if (!std::isfinite(days) || std::abs(days) > 3.6e6)
            return std::nullopt;
        // Fractions of a day become milliseconds rounded to the nearest one: 1.5 is 31/12/1899
        // 12:00.
        return epoch.addMSecs(static_cast<qint64>(std::llround(days * 86400000.0)));
    }
    const QString t = value.toString().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The fixed patterns are tried in this order before the ISO parsers, and the first valid
    // result wins.
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "dd/MM/yyyy HH:mm:ss",
                          "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "HH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!iso.isValid())
        iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

// Doubles and floats go through floatToStr with the default separators, so 1.5 reads "1,5".
// Integers use QVariant's own text with no grouping, and lists join their items' texts with ", ".
QString defaultText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToStr(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const auto& v : value.toList())
            parts.append(defaultText(v));
        return parts.join(QLatin1String(", "));
    }
    default:
        break;
    }
    if (isNumeric(value))
        return value.toString();
    return value.toString();
}

} // namespace zk::report

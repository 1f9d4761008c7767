// FormatFloat, FormatDateTime and Format patterns in the Brazilian settings.
#include "report/formatting.h"
#include "support/named_rows.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace zk::report;
using zk::test::RowName;

namespace {

// One row of the FormatFloatTable suite: the pattern and value handed to formatFloat, and the
// exact text expected back. Neither the test body nor PrintTo reads name.
struct FloatCase
{
    const char* name;
    const char* pattern;
    double value;
    const char* expected;
};

// gtest finds this through argument-dependent lookup, so a failing row is printed as its pattern,
// value and expected text instead of raw bytes.
void PrintTo(const FloatCase& c, std::ostream* os)
{
    *os << "pattern '" << c.pattern << "' value " << c.value << " -> " << c.expected;
}

class FormatFloatTable : public ::testing::TestWithParam<FloatCase>
{
};

// Both sides are compared as std::string so that a mismatch shows both texts, and the streamed
// message repeats the inputs of the row.
TEST_P(FormatFloatTable, GivesTheTextTemplatesExpect)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatFloat(QString::fromUtf8(c.pattern), c.value).toStdString(), c.expected)
        << "pattern " << c.pattern << " value " << c.value;
}

// In the pattern, '0' forces a digit, '#' adds one only when needed, ',' groups and '.' marks the
// decimals, yet the output uses dot grouping and a decimal comma. Rounding is half away from zero
// on the decimal digits. 2.675 and 1.005 are stored slightly below those values in binary, but
// they must still give 2,68 and 1,01, and the exact binary 0.125 gives 0,13. -0.004 rounds to zero
// and loses its minus. Sections split by ';' are positive;negative;zero, and the negative one
// takes the absolute value, so -3 gives (3,00).
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatTable,
    ::testing::Values(FloatCase{"GroupsThousandsWithDots", "###,###,##0.00", 1234.5, "1.234,50"},
                      FloatCase{"Zero", "###,###,##0.00", 0, "0,00"},
                      FloatCase{"GroupsMillions", "###,###,##0.00", 1234567.891, "1.234.567,89"},
                      FloatCase{"Negative", "###,###,##0.00", -1234.5, "-1.234,50"},
                      FloatCase{"RoundsATinyNumberToZero", "###,###,##0.00", 0.004, "0,00"},
                      FloatCase{"TinyNegativeShowsNoMinus", "###,###,##0.00", -0.004, "0,00"},
                      FloatCase{"RoundsHalfAwayFromZero", "0.00", 2.675, "2,68"},
                      FloatCase{"OptionalLeadingDigit", "#.##", 0.5, ",5"},
                      FloatCase{"OptionalDecimalsDropped", "0.##", 1, "1"},
                      FloatCase{"OptionalDecimalsKept", "0.##", 1.25, "1,25"},
                      FloatCase{"LeadingZeros", "000000", 123, "000123"},
                      FloatCase{"GroupingWithoutDecimals", "#,##0", 999999, "999.999"},
                      FloatCase{"LiteralPrefix", "R$ ###,###,##0.00", 9.9, "R$ 9,90"},
                      FloatCase{"OptionalDecimalsOfAWholeNumber", "###,###,##0.####", 2, "2"},
                      FloatCase{"OptionalDecimalsOfAFraction", "###,###,##0.####", 1.5, "1,5"},
                      FloatCase{"NegativeSection", "0.00;(0.00);'zero'", -3, "(3,00)"},
                      FloatCase{"ZeroSection", "0.00;(0.00);'zero'", 0, "zero"},
                      FloatCase{"PositiveSection", "0.00;(0.00);'zero'", 3, "3,00"},
                      FloatCase{"EmptyPatternIsGeneralForm", "", 12.5, "12,5"},
                      FloatCase{"QuotedLiteral", "'Total: '0.0", 7, "Total: 7,0"},
                      FloatCase{"FifteenDigits", "0", 1e15, "1000000000000000"},
                      FloatCase{"RoundsAnEighthUp", "#,##0.00", 0.125, "0,13"},
                      FloatCase{"RoundsABinaryHalfUp", "#,##0.00", 1.005, "1,01"},
                      FloatCase{"GroupsATrillion", "###,###,##0.00", 1e12, "1.000.000.000.000,00"}),
    RowName{});

TEST(FormatFloat, HonoursASeparatorOverride)
{
    // Judging by the expected text, the third argument is {decimal, grouping}. With '.' for
    // decimals and ',' for grouping, the same pattern turns 1234.5 into 1,234.50.
    EXPECT_EQ(formatFloat(QStringLiteral("###,###,##0.00"), 1234.5, {QLatin1Char('.'), QLatin1Char(',')}),
              QStringLiteral("1,234.50"));
}

// One row of FormatDateTimeTable; every row formats the same fixed moment.
struct DateCase
{
    const char* name;
    const char* pattern;
    const char* expected;
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << "pattern '" << c.pattern << "' -> " << c.expected;
}

class FormatDateTimeTable : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(FormatDateTimeTable, UsesBrazilianNames)
{
    // 5 March 2024 is a Tuesday, so dddd must give terça-feira, and 45 ms gives 045 for zzz. The
    // hour, minute and second are all different, so each row shows which token read which field.
    const QDateTime dt(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    EXPECT_EQ(formatDateTime(QString::fromUtf8(GetParam().pattern), dt).toStdString(), GetParam().expected);
}

// mm gives the month (03) unless it follows an hour token, where it gives minutes (08). Text in
// single quotes is copied as it stands. Short day and month names carry no trailing dot, and c
// gives the date followed by the time with seconds.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatDateTimeTable,
    ::testing::Values(DateCase{"DayMonthYear", "dd/mm/yyyy", "05/03/2024"},
                      DateCase{"ShortDayMonthYear", "d/m/yy", "5/3/24"},
                      DateCase{"HoursMinutesSeconds", "hh:nn:ss", "07:08:09"},
                      DateCase{"MmAfterHoursIsMinutes", "hh:mm", "07:08"},
                      DateCase{"DateAndTime", "dd/mm/yyyy hh:nn", "05/03/2024 07:08"},
                      DateCase{"FullDayName", "dddd", "terça-feira"},
                      DateCase{"FullMonthName", "mmmm", "março"},
                      DateCase{"QuotedWords", "d 'de' mmmm 'de' yyyy", "5 de março de 2024"},
                      DateCase{"Milliseconds", "zzz", "045"},
                      DateCase{"ShortNamesLoseTheDot", "ddd, d mmm yyyy", "ter, 5 mar 2024"},
                      DateCase{"CIsDateAndTime", "c", "05/03/2024 07:08:09"}),
    RowName{});

// values is a list because one pattern can take several arguments, which are used left to right,
// as in "%dx %s".
struct FormatCase
{
    const char* name;
    const char* pattern;
    QVariantList values;
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    // QVariant::toString renders each argument so that a failing row lists what it was given.
    QStringList values;
    for (const QVariant& v : c.values)
        values.append(v.toString());
    *os << "pattern '" << c.pattern << "' values [" << values.join(QStringLiteral(", ")).toStdString()
        << "] -> " << c.expected;
}

class FormatValuesTable : public ::testing::TestWithParam<FormatCase>
{
};

// Like the other tables, this compares as std::string so a mismatch prints both texts.
TEST_P(FormatValuesTable, FillsThePattern)
{
    EXPECT_EQ(formatValues(QString::fromUtf8(GetParam().pattern), GetParam().values).toStdString(),
              GetParam().expected);
}

// A width pads on the left, and '-' pads on the right instead. A precision zero-pads integers,
// cuts text and sets the decimals for f. %n and %m group thousands with two decimals, and %m puts
// R$ after any minus sign. %.1f of the exact binary 2.25 gives 2,3, half away from zero. %e
// defaults to 15 significant digits and a signed three-digit exponent; with a precision of 3 it
// keeps three digits, 1,25. %x prints upper case.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatValuesTable,
    ::testing::Values(FormatCase{"IntegerAndText", "%dx %s", {10, QStringLiteral("50,00")}, "10x 50,00"},
                      FormatCase{"PaddedRight", "%5d|", {42}, "   42|"},
                      FormatCase{"PaddedLeft", "%-5d|", {42}, "42   |"},
                      FormatCase{"IntegerPrecisionPadsWithZeros", "%.3d", {7}, "007"},
                      FormatCase{"NumberGroupsThousands", "%n", {1234.5}, "1.234,50"},
                      FormatCase{"FixedRoundsToPrecision", "%.1f", {2.25}, "2,3"},
                      FormatCase{"FixedDefaultsToTwoDecimals", "%f", {-3}, "-3,00"},
                      FormatCase{"MoneyInReais", "%m", {1234.5}, "R$ 1.234,50"},
                      FormatCase{"TextPrecisionCuts", "%.2s", {QStringLiteral("abc")}, "ab"},
                      FormatCase{"DoubledPercent", "100%%", {}, "100%"},
                      FormatCase{"Hexadecimal", "%x", {255}, "FF"},
                      FormatCase{"ExponentHasThreeDigits", "%e", {1234.5}, "1,23450000000000E+003"},
                      FormatCase{"ExponentWithPrecision", "%.3e", {-0.0125}, "-1,25E-002"},
                      FormatCase{"WidthAndPrecision", "%10.2f|", {3.14159}, "      3,14|"},
                      FormatCase{"NegativeNumber", "%n", {-1234567.891}, "-1.234.567,89"},
                      FormatCase{"NegativeMoney", "%m", {-5}, "-R$ 5,00"}),
    RowName{});

// Each call fails for its own reason: one value for two %d, text for an integer, a lone % with no
// conversion, NaN for an integer or for a number, and 1e30, which lies beyond any 64-bit integer.
TEST(FormatValues, RejectsMissingOrWrongValues)
{
    EXPECT_THROW(formatValues(QStringLiteral("%d %d"), {1}), std::invalid_argument);
    EXPECT_THROW(formatValues(QStringLiteral("%d"), {QStringLiteral("abc")}), std::invalid_argument);
    EXPECT_THROW(formatValues(QStringLiteral("%"), {1}), std::invalid_argument);
    EXPECT_THROW(formatValues(QStringLiteral("%d"), {std::nan("")}), std::invalid_argument);
    EXPECT_THROW(formatValues(QStringLiteral("%d"), {1e30}), std::invalid_argument);
    EXPECT_THROW(formatValues(QStringLiteral("%n"), {std::nan("")}), std::invalid_argument);
}

TEST(DefaultText, ShowsValuesWithoutAFormatInBrazilianForm)
{
    // An invalid QVariant becomes an empty string.
    EXPECT_EQ(defaultText(QVariant()), QString());
    EXPECT_EQ(defaultText(12.5), QStringLiteral("12,5"));
    // Doubles get the decimal comma but no thousands grouping.
    EXPECT_EQ(defaultText(1234.5), QStringLiteral("1234,5"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. The exact expected digits show
    // that integers are printed without passing through double.
    EXPECT_EQ(defaultText(qlonglong(9007199254740993LL)), QStringLiteral("9007199254740993"));
    // Dates are day first, and date-times add hh:mm:ss.
    EXPECT_EQ(defaultText(QDate(2024, 1, 2)), QStringLiteral("02/01/2024"));
    EXPECT_EQ(defaultText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("02/01/2024 03:04:05"));
}

TEST(ToDateTime, ReadsStoredAndTypedForms)
{
    const QDateTime expected(QDate(2024, 1, 2), QTime(3, 4, 5));
    // The stored ISO form, with either a space or a T before the time, and the typed day-first
    // form all read to the same moment.
    EXPECT_EQ(toDateTime(QStringLiteral("2024-01-02 03:04:05")), expected);
    EXPECT_EQ(toDateTime(QStringLiteral("2024-01-02T03:04:05")), expected);
    EXPECT_EQ(toDateTime(QStringLiteral("02/01/2024 03:04:05")), expected);
    // Text that is not a date gives an empty optional rather than an invalid QDateTime.
    EXPECT_FALSE(toDateTime(QStringLiteral("amanhã")).has_value());
}

} // namespace

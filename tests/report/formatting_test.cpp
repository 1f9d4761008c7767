// FormatFloat, FormatDateTime and Format patterns in the Brazilian settings.
#include "report/formatting.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace zk::report;

namespace {

struct FloatCase
{
    const char* pattern;
    double value;
    const char* expected;
};

class FormatFloatTable : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(FormatFloatTable, GivesTheTextTemplatesExpect)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatFloat(QString::fromUtf8(c.pattern), c.value).toStdString(), c.expected)
        << "pattern " << c.pattern << " value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatTable,
    ::testing::Values(
        FloatCase{"###,###,##0.00", 1234.5, "1.234,50"}, FloatCase{"###,###,##0.00", 0, "0,00"},
        FloatCase{"###,###,##0.00", 1234567.891, "1.234.567,89"},
        FloatCase{"###,###,##0.00", -1234.5, "-1.234,50"}, FloatCase{"###,###,##0.00", 0.004, "0,00"},
        FloatCase{"###,###,##0.00", -0.004, "0,00"}, FloatCase{"0.00", 2.675, "2,68"},
        FloatCase{"#.##", 0.5, ",5"}, FloatCase{"0.##", 1, "1"}, FloatCase{"0.##", 1.25, "1,25"},
        FloatCase{"000000", 123, "000123"}, FloatCase{"#,##0", 999999, "999.999"},
        FloatCase{"R$ ###,###,##0.00", 9.9, "R$ 9,90"}, FloatCase{"###,###,##0.####", 2, "2"},
        FloatCase{"###,###,##0.####", 1.5, "1,5"}, FloatCase{"0.00;(0.00);'zero'", -3, "(3,00)"},
        FloatCase{"0.00;(0.00);'zero'", 0, "zero"}, FloatCase{"0.00;(0.00);'zero'", 3, "3,00"},
        FloatCase{"", 12.5, "12,5"}, FloatCase{"'Total: '0.0", 7, "Total: 7,0"},
        FloatCase{"0", 1e15, "1000000000000000"}, FloatCase{"#,##0.00", 0.125, "0,13"},
        FloatCase{"#,##0.00", 1.005, "1,01"}, FloatCase{"###,###,##0.00", 1e12, "1.000.000.000.000,00"}));

TEST(FormatFloat, HonoursASeparatorOverride)
{
    EXPECT_EQ(formatFloat(QStringLiteral("###,###,##0.00"), 1234.5, {QLatin1Char('.'), QLatin1Char(',')}),
              QStringLiteral("1,234.50"));
}

struct DateCase
{
    const char* pattern;
    const char* expected;
};

class FormatDateTimeTable : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(FormatDateTimeTable, UsesBrazilianNames)
{
    const QDateTime dt(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    EXPECT_EQ(formatDateTime(QString::fromUtf8(GetParam().pattern), dt).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FormatDateTimeTable,
                         ::testing::Values(DateCase{"dd/mm/yyyy", "05/03/2024"}, DateCase{"d/m/yy", "5/3/24"},
                                           DateCase{"hh:nn:ss", "07:08:09"}, DateCase{"hh:mm", "07:08"},
                                           DateCase{"dd/mm/yyyy hh:nn", "05/03/2024 07:08"},
                                           DateCase{"dddd", "terça-feira"}, DateCase{"mmmm", "março"},
                                           DateCase{"d 'de' mmmm 'de' yyyy", "5 de março de 2024"},
                                           DateCase{"zzz", "045"},
                                           DateCase{"ddd, d mmm yyyy", "ter, 5 mar 2024"},
                                           DateCase{"c", "05/03/2024 07:08:09"}));

struct FormatCase
{
    const char* pattern;
    QVariantList values;
    const char* expected;
};

class FormatValuesTable : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatValuesTable, FillsThePattern)
{
    EXPECT_EQ(formatValues(QString::fromUtf8(GetParam().pattern), GetParam().values).toStdString(),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatValuesTable,
    ::testing::Values(FormatCase{"%dx %s", {10, QStringLiteral("50,00")}, "10x 50,00"},
                      FormatCase{"%5d|", {42}, "   42|"}, FormatCase{"%-5d|", {42}, "42   |"},
                      FormatCase{"%.3d", {7}, "007"}, FormatCase{"%n", {1234.5}, "1.234,50"},
                      FormatCase{"%.1f", {2.25}, "2,3"}, FormatCase{"%f", {-3}, "-3,00"},
                      FormatCase{"%m", {1234.5}, "R$ 1.234,50"},
                      FormatCase{"%.2s", {QStringLiteral("abc")}, "ab"}, FormatCase{"100%%", {}, "100%"},
                      FormatCase{"%x", {255}, "FF"}, FormatCase{"%e", {1234.5}, "1,23450000000000E+003"},
                      FormatCase{"%.3e", {-0.0125}, "-1,25E-002"},
                      FormatCase{"%10.2f|", {3.14159}, "      3,14|"},
                      FormatCase{"%n", {-1234567.891}, "-1.234.567,89"}, FormatCase{"%m", {-5}, "-R$ 5,00"}));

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
    EXPECT_EQ(defaultText(QVariant()), QString());
    EXPECT_EQ(defaultText(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(defaultText(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(defaultText(qlonglong(9007199254740993LL)), QStringLiteral("9007199254740993"));
    EXPECT_EQ(defaultText(QDate(2024, 1, 2)), QStringLiteral("02/01/2024"));
    EXPECT_EQ(defaultText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("02/01/2024 03:04:05"));
}

TEST(ToDateTime, ReadsStoredAndTypedForms)
{
    const QDateTime expected(QDate(2024, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(toDateTime(QStringLiteral("2024-01-02 03:04:05")), expected);
    EXPECT_EQ(toDateTime(QStringLiteral("2024-01-02T03:04:05")), expected);
    EXPECT_EQ(toDateTime(QStringLiteral("02/01/2024 03:04:05")), expected);
    EXPECT_FALSE(toDateTime(QStringLiteral("amanhã")).has_value());
}

} // namespace

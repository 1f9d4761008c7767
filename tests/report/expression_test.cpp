// The closed expression language: a table of expressions and their texts,
// unknown names, bounds, and field values that are never evaluated.
#include "report/expression.h"
#include "report/formatting.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// A context over one table whose current row the test chooses.
class TableContext : public EvalContext
{
public:
    // Row 0 holds qtde 2 and valor 1.5, and row 1 holds qtde 3 and valor 2.25, so the aggregates
    // in the table come to SUM qtde 5, SUM valor 3.75 and AVG qtde 2.5. Row 1 has an empty doc and
    // null data and obs, which the null-field test reads. The obs text of row 0 looks like an
    // expression so that a test can show field values are returned as plain text.
    TableContext()
    {
        items_ = table({"nome", "qtde", "valor", "doc", "data", "obs"},
                       {{QStringLiteral("Caneta"), 2, 1.5, QStringLiteral("12345678901"),
                         QStringLiteral("2024-03-05 07:08:09"), QStringLiteral("[Itens.\"qtde\"] * 100")},
                        {QStringLiteral("Lápis"), 3, 2.25, QString(), QVariant(), QVariant()}});
    }

    // Only the dataset "itens" is known, matched ignoring case, and the field name goes through
    // fieldIndex, which also ignores case. Returning nullopt for an unknown dataset or field is
    // what the error table expects to surface as "Campo desconhecido". The value comes from the
    // current row.
    std::optional<QVariant> field(const QString& ds, const QString& f) override
    {
        if (ds.compare(QLatin1String("itens"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        const int i = items_->fieldIndex(f);
        if (i < 0)
            return std::nullopt;
        return items_->value(row, i);
    }
    // Page# always yields 3. Laco evaluates an expression that looks Laco up again and passes the
    // same depth on, so the lookup never ends by itself. The EndlessRecursion case expects the
    // evaluator to stop it with an error mentioning depth.
    std::optional<QVariant> variable(const QString& name, int depth) override
    {
        if (name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
            return qlonglong(3);
        if (name.compare(QLatin1String("Laco"), Qt::CaseInsensitive) == 0)
            return Expression::parse(QStringLiteral("<Laco> + 1")).evaluate(*this, depth);
        return std::nullopt;
    }
    // Only an empty band name or MasterData1 is accepted; returning false for any other name is
    // what produces "Banda desconhecida". The body runs once per row with row moved to that row.
    // The saved row is restored afterwards, so an aggregate inside a larger expression leaves the
    // later field reads on the original row.
    bool forEachAggregateRow(const QString& band, const std::function<void()>& body) override
    {
        if (!band.isEmpty() && band != QLatin1String("MasterData1"))
            return false;
        const int saved = row;
        for (row = 0; row < items_->rowCount(); ++row)
            body();
        row = saved;
        return true;
    }
    // A fixed clock makes the Now, Date and Time cases deterministic, for example DateToStr(Date)
    // gives 25/12/2024.
    QDateTime now() const override { return QDateTime(QDate(2024, 12, 25), QTime(10, 30, 0)); }

    // The current row that field reads, set by eval and moved by forEachAggregateRow.
    int row = 0;

private:
    std::shared_ptr<MemoryDataSource> items_;
};

// Each call builds a fresh context, so no state carries between cases. The result is rendered
// through defaultText, which gives the decimal comma and the True/False texts the expectations
// use.
QString eval(const QString& expr, int row = 0)
{
    TableContext ctx;
    ctx.row = row;
    return defaultText(Expression::parse(expr).evaluate(ctx));
}

// One row of the expression table: the expression source and the exact text eval must return.
struct Case
{
    const char* name;
    const char* expression;
    const char* expected;
};

// Google Test finds this overload by argument-dependent lookup and uses it to print the parameter
// in failure output.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.expression << " -> " << c.expected;
}

class ExpressionTable : public ::testing::TestWithParam<Case>
{
};

// Both sides are compared as UTF-8 byte strings, so accented expectations such as "Lápis" must be
// written in UTF-8 in this source.
TEST_P(ExpressionTable, EvaluatesToTheExpectedText)
{
    EXPECT_EQ(eval(QString::fromUtf8(GetParam().expression)).toStdString(), GetParam().expected)
        << GetParam().expression;
}

// Field cases read row 0, for example qtde times valor is 2 × 1.5 = 3. Copy counts from 1, so
// Copy('abcdef', 2, 3) takes b, c and d. Round sends halves to the even neighbour, so 2.5 gives 2
// and 3.5 gives 4. MAX of the names picks "Lápis" over "Caneta".
INSTANTIATE_TEST_SUITE_P(
    Language, ExpressionTable,
    ::testing::Values(
        Case{"MultiplicationBindsTighterThanAddition", "1 + 2 * 3", "7"},
        Case{"ParenthesesGroupFirst", "(1 + 2) * 3", "9"}, Case{"DivTruncates", "7 div 2", "3"},
        Case{"ModKeepsTheRemainder", "7 mod 2", "1"}, Case{"SlashDividesToAFraction", "7 / 2", "3,5"},
        Case{"UnaryMinus", "-3 + 1", "-2"}, Case{"StringsConcatenate", "'a' + 'b'", "ab"},
        Case{"DoubledQuoteIsAQuote", "'it''s'", "it's"},
        Case{"CharacterCodesJoinStrings", "'a'#13#10'b'", "a\r\nb"},
        Case{"ComparisonGivesTrue", "1 < 2", "True"},
        Case{"AndOfComparisons", "(1 = 1) and (2 > 3)", "False"}, Case{"NotInverts", "not (1 = 2)", "True"},
        Case{"OrOfComparisons", "(1 = 2) or (3 = 3)", "True"},
        Case{"AngleBracketFieldReadsItsValue", "<Itens.\"nome\">", "Caneta"},
        Case{"BareAndBracketedFieldsMultiply", "Itens.\"qtde\" * <Itens.\"valor\">", "3"},
        Case{"FieldNamesIgnoreCase", "<itens.\"NOME\">", "Caneta"},
        Case{"IifChoosesByCondition", "IIF(<Itens.\"qtde\"> > 1, 'muitos', 'um')", "muitos"},
        Case{"FormatFloatFunction", "FormatFloat('###,###,##0.00', 1234.5)", "1.234,50"},
        Case{"FormatDateTimeOfAField", "FormatDateTime('dd/mm/yyyy', <Itens.\"data\">)", "05/03/2024"},
        Case{"FormatDateTimeOfEmptyTextIsEmpty", "FormatDateTime('dd/mm/yyyy', '')", ""},
        Case{"FormatWithAList", "Format('%dx %s', [10, FormatFloat('0.00', 50)])", "10x 50,00"},
        Case{"CopyTakesASlice", "Copy('abcdef', 2, 3)", "bcd"},
        Case{"CopyFromZeroStartsAtOne", "Copy('abc', 0, 2)", "ab"},
        Case{"CopyPastTheEndIsEmpty", "Copy('abc', 10, 2)", ""},
        Case{"CopyWithAHugeStartIsEmpty", "Copy('abc', 1e300, 2)", ""},
        Case{"CopyWithAHugeCountTakesTheRest", "Copy('abc', 2, 1e300)", "bc"},
        Case{"LengthOfText", "Length('abc')", "3"}, Case{"TrimDropsSpaces", "Trim('  x  ')", "x"},
        Case{"UpperCaseOfAccentedText", "UpperCase('são')", "SÃO"},
        Case{"LowerCase", "LowerCase('ABC')", "abc"}, Case{"PosFindsAPosition", "Pos('c', 'abcd')", "3"},
        Case{"StrToIntParses", "StrToInt('42') + 1", "43"},
        Case{"StrToFloatReadsADecimalComma", "StrToFloat('1,5') * 2", "3"},
        Case{"IntToStr", "IntToStr(7)", "7"}, Case{"FloatToStrUsesADecimalComma", "FloatToStr(2.5)", "2,5"},
        Case{"DateToStrOfAField", "DateToStr(<Itens.\"data\">)", "05/03/2024"},
        Case{"RoundHalfToEvenDown", "Round(2.5)", "2"}, Case{"RoundHalfToEvenUp", "Round(3.5)", "4"},
        Case{"TruncTowardsZero", "Trunc(-2.7)", "-2"}, Case{"AbsOfNegative", "Abs(-4)", "4"},
        Case{"SumOverTheBand", "SUM(<Itens.\"qtde\">)", "5"},
        Case{"SumOverANamedBand", "SUM(<Itens.\"valor\">, MasterData1)", "3,75"},
        Case{"CountOfABand", "COUNT(MasterData1)", "2"},
        Case{"MinOfNumbers", "MIN(<Itens.\"valor\">)", "1,5"},
        Case{"MaxOfTexts", "MAX(<Itens.\"nome\">)", "Lápis"},
        Case{"AvgOfNumbers", "AVG(<Itens.\"qtde\">)", "2,5"}, Case{"BracketedSystemVariable", "[Page#]", "3"},
        Case{"BareSystemVariable", "Page#", "3"},
        Case{"NowIsTheContextClock", "FormatDateTime('dd/mm/yyyy hh:nn', Now)", "25/12/2024 10:30"},
        Case{"DateIsTheContextDay", "DateToStr(Date)", "25/12/2024"},
        Case{"FieldHoldingBracketsIsNotEvaluated", "<Itens.\"obs\">", "[Itens.\"qtde\"] * 100"},
        Case{"ComparisonOfALength", "Length(<Itens.\"doc\">) = 11", "True"},
        Case{"FloatToStrOfAThird", "FloatToStr(1/3)", "0,333333333333333"},
        Case{"FloatToStrOfAHugeNumberUsesABareExponent", "FloatToStr(1e20)", "1E20"},
        Case{"FloatToStrOfATinyNumberUsesANegativeExponent", "FloatToStr(-1.5e-7)", "-1,5E-7"},
        Case{"FloatToStrOfTheSmallestFixedNumber", "FloatToStr(0.00001)", "0,00001"},
        Case{"FloatToStrBeyondFifteenDigitsUsesAnExponent", "FloatToStr(123456789012345678)",
             "1,23456789012346E17"},
        Case{"FloatToStrOfFifteenDigitsStaysFixed", "FloatToStr(999999999999999)", "999999999999999"},
        Case{"FloatToStrOfANegativeFraction", "FloatToStr(-0.5)", "-0,5"},
        Case{"FloatToStrOfAWholeNumber", "FloatToStr(100)", "100"},
        Case{"TimeIsTheContextTime", "Time", "10:30:00"},
        Case{"FloatToStrRoundsAwayBinaryNoise", "FloatToStr(0.1 + 0.2)", "0,3"},
        Case{"FormatFloatOfASum", "FormatFloat('#,##0.00', SUM(<Itens.\"valor\">))", "3,75"},
        Case{"CountInArithmetic", "COUNT(MasterData1) * 2", "4"},
        Case{"StrToFloatReadsThousandsDots", "StrToFloat('1.234,5')", "1234,5"},
        Case{"RoundNegativeHalfToEven", "Round(-2.5)", "-2"},
        Case{"DateToStrOfNow", "DateToStr(Now)", "25/12/2024"}),
    RowName{});

// Every variable, X included, yields NaN here. Each listed conversion to an integer or to
// formatted text must raise ExpressionError rather than convert an unrepresentable value.
TEST(Expression, NonFiniteNumbersFromDataAreErrorsNotUndefinedConversions)
{
    struct NanContext : TableContext
    {
        std::optional<QVariant> variable(const QString&, int) override { return std::nan(""); }
    } ctx;
    for (const char* e : {"IntToStr(X)", "Round(X)", "Trunc(X)", "X div 2", "FormatFloat('0.00', X)"})
        EXPECT_THROW(Expression::parse(QString::fromLatin1(e)).evaluate(ctx), ExpressionError) << e;
}

// Row 1 has a null data and an empty doc. A null compares equal to the empty string, and its
// length is 0.
TEST(Expression, TreatsNullFieldsAsEmptyAndZero)
{
    EXPECT_EQ(eval(QStringLiteral("<Itens.\"data\"> = ''"), 1), QStringLiteral("True"));
    EXPECT_EQ(eval(QStringLiteral("Length(<Itens.\"doc\">)"), 1), QStringLiteral("0"));
}

// messageFragment only has to appear somewhere inside the error text.
struct ErrorCase
{
    const char* name;
    const char* expression;
    const char* messageFragment;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.expression << " fails with \"" << c.messageFragment << '"';
}

class ExpressionErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// Parsing sits inside the try as well, so cases that fail while parsing, such as "1 +" and
// "'aberto", are checked the same way. If nothing is thrown, FAIL records the case. Any exception
// other than ExpressionError is not caught and fails the test on its own.
TEST_P(ExpressionErrors, FailWithAMessageNamingTheProblem)
{
    TableContext ctx;
    try {
        Expression::parse(QString::fromUtf8(GetParam().expression)).evaluate(ctx);
        FAIL() << "no error for " << GetParam().expression;
    } catch (const ExpressionError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().messageFragment), std::string::npos) << e.what();
    }
}

// Exec is not in the closed function list, so it is rejected by name and never run. The integer
// cases start from the largest signed 64-bit value or go one step below the smallest.
INSTANTIATE_TEST_SUITE_P(
    Language, ExpressionErrors,
    ::testing::Values(ErrorCase{"UnknownName", "Desconhecida", "Nome desconhecido"},
                      ErrorCase{"UnknownFunction", "Exec('rm -rf /')", "Função desconhecida"},
                      ErrorCase{"FieldOutsideTheDataset", "<Itens.\"senha\">", "Campo desconhecido"},
                      ErrorCase{"UnknownDataset", "<Empresa.\"nome\">", "Campo desconhecido"},
                      ErrorCase{"TruncatedExpression", "1 +", "fim inesperado"},
                      ErrorCase{"UnclosedQuote", "'aberto", "aspas"},
                      ErrorCase{"DivisionByZero", "1 / 0", "divisão por zero"},
                      ErrorCase{"NotAnInteger", "StrToInt('x')", "inteiro"},
                      ErrorCase{"TooFewArguments", "Copy('a')", "argumentos"},
                      ErrorCase{"UnknownBand", "SUM(<Itens.\"qtde\">, Outra)", "Banda desconhecida"},
                      ErrorCase{"EndlessRecursion", "<Laco>", "profunda"},
                      // 64-bit arithmetic beyond its range is an invalid value, never a wrapped one.
                      ErrorCase{"LargestIntegerPlusOne", "9223372036854775807 + 1", "fora do intervalo"},
                      ErrorCase{"SmallestIntegerMinusOne", "(-9223372036854775807 - 1) - 1",
                                "fora do intervalo"},
                      ErrorCase{"NegatedSmallestInteger", "-(-9223372036854775807 - 1)", "fora do intervalo"},
                      ErrorCase{"AbsOfSmallestInteger", "Abs(-9223372036854775807 - 1)", "fora do intervalo"},
                      ErrorCase{"DatePlusAHugeNumber", "Date + 1e300", "fora do intervalo"},
                      ErrorCase{"DateBeyondTheLastYear", "Date + 1e18", "fora do intervalo"}),
    RowName{});

// Each oversized input must be rejected by parse alone, with no evaluation: 10000 nested
// parentheses, a chain of 5001 terms, text one character over kMaxExpressionLength, and 10000
// stacked nots. Thirty levels of nesting must still evaluate.
TEST(Expression, BoundsNestingAndLength)
{
    const QString deep =
        QString(10000, QLatin1Char('(')) + QStringLiteral("1") + QString(10000, QLatin1Char(')'));
    EXPECT_THROW(Expression::parse(deep), ExpressionError);
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 5000; ++i)
        chain += QStringLiteral("+1");
    EXPECT_THROW(Expression::parse(chain), ExpressionError);
    EXPECT_THROW(Expression::parse(QString(kMaxExpressionLength + 1, QLatin1Char('1'))), ExpressionError);
    // fill with a count of 0 adds no characters, so the text starts directly with the nots.
    const QString nots =
        QString().fill(QLatin1Char(' '), 0) + QStringLiteral("not ").repeated(10000) + "True";
    EXPECT_THROW(Expression::parse(nots), ExpressionError);
    // Reasonable nesting still works.
    const QString fine = QString(30, QLatin1Char('(')) + QStringLiteral("2") + QString(30, QLatin1Char(')'));
    EXPECT_EQ(eval(fine), QStringLiteral("2"));
}

// The split gives five parts, and the inner [1] stays inside the second expression. An opening "["
// with no closing bracket stays in the literal " [fim". In the second input, a "]" inside a quoted
// string does not end the expression.
TEST(SplitTemplateText, FindsBracketedExpressionsAndKeepsLiterals)
{
    const auto parts = splitTemplateText(QStringLiteral("Cód: [A.\"x\"] e [Format('%d', [1])] [fim"),
                                         QStringLiteral("["), QStringLiteral("]"));
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].literal, QStringLiteral("Cód: "));
    EXPECT_EQ(parts[1].expressionText, QStringLiteral("A.\"x\""));
    EXPECT_EQ(parts[2].literal, QStringLiteral(" e "));
    EXPECT_EQ(parts[3].expressionText, QStringLiteral("Format('%d', [1])"));
    EXPECT_EQ(parts[4].literal, QStringLiteral(" [fim"));
    const auto quoted =
        splitTemplateText(QStringLiteral("[IIF(1=1, ']', 'x')]"), QStringLiteral("["), QStringLiteral("]"));
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_EQ(quoted[0].expressionText, QStringLiteral("IIF(1=1, ']', 'x')"));
}

} // namespace

namespace {

// Sums that land exactly on the largest or smallest 64-bit value must come out exact, with no
// rounding through floating point. Date plus or minus 1 moves one day from 25/12/2024.
TEST(Expression, IntegerArithmeticAtTheEdgesOfItsRangeStaysExact)
{
    EXPECT_EQ(eval(QStringLiteral("9223372036854775806 + 1")), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(eval(QStringLiteral("-9223372036854775807 - 1")), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(eval(QStringLiteral("Abs(-9223372036854775807)")), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(eval(QStringLiteral("DateToStr(Date + 1)")), QStringLiteral("26/12/2024"));
    EXPECT_EQ(eval(QStringLiteral("DateToStr(Date - 1)")), QStringLiteral("24/12/2024"));
}

// Numbers far outside any date range must throw instead of producing a date. A small number is
// still a date: 2 maps to 01/01/1900.
TEST(Expression, ANumberTooLargeForADateIsNoDate)
{
    TableContext ctx;
    EXPECT_THROW(Expression::parse(QStringLiteral("DateToStr(1e300)")).evaluate(ctx), ExpressionError);
    EXPECT_THROW(Expression::parse(QStringLiteral("FormatDateTime('dd/mm/yyyy', -1e300)")).evaluate(ctx),
                 ExpressionError);
    EXPECT_EQ(eval(QStringLiteral("DateToStr(2)")), QStringLiteral("01/01/1900"));
}

} // namespace

// The closed expression language: a table of expressions and their texts,
// unknown names, bounds, and field values that are never evaluated.
#include "report/expression.h"
#include "report/formatting.h"
#include "report_test_support.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// A context over one table whose current row the test chooses.
class TableContext : public EvalContext
{
public:
    TableContext()
    {
        items_ = table({"nome", "qtde", "valor", "doc", "data", "obs"},
                       {{QStringLiteral("Caneta"), 2, 1.5, QStringLiteral("12345678901"),
                         QStringLiteral("2024-03-05 07:08:09"), QStringLiteral("[Itens.\"qtde\"] * 100")},
                        {QStringLiteral("Lápis"), 3, 2.25, QString(), QVariant(), QVariant()}});
    }

    std::optional<QVariant> field(const QString& ds, const QString& f) override
    {
        if (ds.compare(QLatin1String("itens"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        const int i = items_->fieldIndex(f);
        if (i < 0)
            return std::nullopt;
        return items_->value(row, i);
    }
    std::optional<QVariant> variable(const QString& name, int depth) override
    {
        if (name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
            return qlonglong(3);
        if (name.compare(QLatin1String("Laco"), Qt::CaseInsensitive) == 0)
            return Expression::parse(QStringLiteral("<Laco> + 1")).evaluate(*this, depth);
        return std::nullopt;
    }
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
    QDateTime now() const override { return QDateTime(QDate(2024, 12, 25), QTime(10, 30, 0)); }

    int row = 0;

private:
    std::shared_ptr<MemoryDataSource> items_;
};

QString eval(const QString& expr, int row = 0)
{
    TableContext ctx;
    ctx.row = row;
    return defaultText(Expression::parse(expr).evaluate(ctx));
}

struct Case
{
    const char* expression;
    const char* expected;
};

class ExpressionTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(ExpressionTable, EvaluatesToTheExpectedText)
{
    EXPECT_EQ(eval(QString::fromUtf8(GetParam().expression)).toStdString(), GetParam().expected)
        << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(
    Language, ExpressionTable,
    ::testing::Values(
        Case{"1 + 2 * 3", "7"}, Case{"(1 + 2) * 3", "9"}, Case{"7 div 2", "3"}, Case{"7 mod 2", "1"},
        Case{"7 / 2", "3,5"}, Case{"-3 + 1", "-2"}, Case{"'a' + 'b'", "ab"}, Case{"'it''s'", "it's"},
        Case{"'a'#13#10'b'", "a\r\nb"}, Case{"1 < 2", "True"}, Case{"(1 = 1) and (2 > 3)", "False"},
        Case{"not (1 = 2)", "True"}, Case{"(1 = 2) or (3 = 3)", "True"}, Case{"<Itens.\"nome\">", "Caneta"},
        Case{"Itens.\"qtde\" * <Itens.\"valor\">", "3"}, Case{"<itens.\"NOME\">", "Caneta"},
        Case{"IIF(<Itens.\"qtde\"> > 1, 'muitos', 'um')", "muitos"},
        Case{"FormatFloat('###,###,##0.00', 1234.5)", "1.234,50"},
        Case{"FormatDateTime('dd/mm/yyyy', <Itens.\"data\">)", "05/03/2024"},
        Case{"FormatDateTime('dd/mm/yyyy', '')", ""},
        Case{"Format('%dx %s', [10, FormatFloat('0.00', 50)])", "10x 50,00"},
        Case{"Copy('abcdef', 2, 3)", "bcd"}, Case{"Copy('abc', 0, 2)", "ab"}, Case{"Copy('abc', 10, 2)", ""},
        Case{"Copy('abc', 1e300, 2)", ""}, Case{"Copy('abc', 2, 1e300)", "bc"}, Case{"Length('abc')", "3"},
        Case{"Trim('  x  ')", "x"}, Case{"UpperCase('são')", "SÃO"}, Case{"LowerCase('ABC')", "abc"},
        Case{"Pos('c', 'abcd')", "3"}, Case{"StrToInt('42') + 1", "43"}, Case{"StrToFloat('1,5') * 2", "3"},
        Case{"IntToStr(7)", "7"}, Case{"FloatToStr(2.5)", "2,5"},
        Case{"DateToStr(<Itens.\"data\">)", "05/03/2024"}, Case{"Round(2.5)", "2"}, Case{"Round(3.5)", "4"},
        Case{"Trunc(-2.7)", "-2"}, Case{"Abs(-4)", "4"}, Case{"SUM(<Itens.\"qtde\">)", "5"},
        Case{"SUM(<Itens.\"valor\">, MasterData1)", "3,75"}, Case{"COUNT(MasterData1)", "2"},
        Case{"MIN(<Itens.\"valor\">)", "1,5"}, Case{"MAX(<Itens.\"nome\">)", "Lápis"},
        Case{"AVG(<Itens.\"qtde\">)", "2,5"}, Case{"[Page#]", "3"}, Case{"Page#", "3"},
        Case{"FormatDateTime('dd/mm/yyyy hh:nn', Now)", "25/12/2024 10:30"},
        Case{"DateToStr(Date)", "25/12/2024"}, Case{"<Itens.\"obs\">", "[Itens.\"qtde\"] * 100"},
        Case{"Length(<Itens.\"doc\">) = 11", "True"}, Case{"FloatToStr(1/3)", "0,333333333333333"},
        Case{"FloatToStr(1e20)", "1E20"}, Case{"FloatToStr(-1.5e-7)", "-1,5E-7"},
        Case{"FloatToStr(0.00001)", "0,00001"}, Case{"FloatToStr(123456789012345678)", "1,23456789012346E17"},
        Case{"FloatToStr(999999999999999)", "999999999999999"}, Case{"FloatToStr(-0.5)", "-0,5"},
        Case{"FloatToStr(100)", "100"}, Case{"Time", "10:30:00"}, Case{"FloatToStr(0.1 + 0.2)", "0,3"},
        Case{"FormatFloat('#,##0.00', SUM(<Itens.\"valor\">))", "3,75"}, Case{"COUNT(MasterData1) * 2", "4"},
        Case{"StrToFloat('1.234,5')", "1234,5"}, Case{"Round(-2.5)", "-2"},
        Case{"DateToStr(Now)", "25/12/2024"}));

TEST(Expression, NonFiniteNumbersFromDataAreErrorsNotUndefinedConversions)
{
    struct NanContext : TableContext
    {
        std::optional<QVariant> variable(const QString&, int) override { return std::nan(""); }
    } ctx;
    for (const char* e : {"IntToStr(X)", "Round(X)", "Trunc(X)", "X div 2", "FormatFloat('0.00', X)"})
        EXPECT_THROW(Expression::parse(QString::fromLatin1(e)).evaluate(ctx), ExpressionError) << e;
}

TEST(Expression, TreatsNullFieldsAsEmptyAndZero)
{
    EXPECT_EQ(eval(QStringLiteral("<Itens.\"data\"> = ''"), 1), QStringLiteral("True"));
    EXPECT_EQ(eval(QStringLiteral("Length(<Itens.\"doc\">)"), 1), QStringLiteral("0"));
}

struct ErrorCase
{
    const char* expression;
    const char* messageFragment;
};

class ExpressionErrors : public ::testing::TestWithParam<ErrorCase>
{
};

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

INSTANTIATE_TEST_SUITE_P(Language, ExpressionErrors,
                         ::testing::Values(ErrorCase{"Desconhecida", "Nome desconhecido"},
                                           ErrorCase{"Exec('rm -rf /')", "Função desconhecida"},
                                           ErrorCase{"<Itens.\"senha\">", "Campo desconhecido"},
                                           ErrorCase{"<Empresa.\"nome\">", "Campo desconhecido"},
                                           ErrorCase{"1 +", "fim inesperado"}, ErrorCase{"'aberto", "aspas"},
                                           ErrorCase{"1 / 0", "divisão por zero"},
                                           ErrorCase{"StrToInt('x')", "inteiro"},
                                           ErrorCase{"Copy('a')", "argumentos"},
                                           ErrorCase{"SUM(<Itens.\"qtde\">, Outra)", "Banda desconhecida"},
                                           ErrorCase{"<Laco>", "profunda"}));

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
    const QString nots =
        QString().fill(QLatin1Char(' '), 0) + QStringLiteral("not ").repeated(10000) + "True";
    EXPECT_THROW(Expression::parse(nots), ExpressionError);
    // Reasonable nesting still works.
    const QString fine = QString(30, QLatin1Char('(')) + QStringLiteral("2") + QString(30, QLatin1Char(')'));
    EXPECT_EQ(eval(fine), QStringLiteral("2"));
}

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

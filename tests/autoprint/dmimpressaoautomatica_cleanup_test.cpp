// Deleting queue rows older than one calendar month.
#include "autoprint_fixture.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"

namespace zk::test {
namespace {

using autoprint::TDmImpressaoAutomatica;

struct LimitCase
{
    const char* name;
    QDate hoje;
    QDate limite;
};

class CleanupLimitTest : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(CleanupLimitTest, OneCalendarMonthBackWithTheDayLimitedToThatMonth)
{
    EXPECT_EQ(TDmImpressaoAutomatica::DataLimiteDocumentos(GetParam().hoje), GetParam().limite);
}

INSTANTIATE_TEST_SUITE_P(
    Days, CleanupLimitTest,
    ::testing::Values(LimitCase{"EndOfMarchInACommonYear", QDate(2025, 3, 31), QDate(2025, 2, 28)},
                      LimitCase{"EndOfMarchInALeapYear", QDate(2024, 3, 31), QDate(2024, 2, 29)},
                      LimitCase{"EndOfMayToApril", QDate(2026, 5, 31), QDate(2026, 4, 30)},
                      LimitCase{"JanuaryToDecember", QDate(2026, 1, 15), QDate(2025, 12, 15)},
                      LimitCase{"FirstOfMarch", QDate(2025, 3, 1), QDate(2025, 2, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

class CleanupTest : public AutoprintFixture
{
};

TEST_F(CleanupTest, RowsOfEveryCompanyAndStateBeforeTheLimitGoAndTheRestStay)
{
    clock->set(QDateTime(QDate(2025, 3, 31), QTime(10, 0)));
    Database& db = runtime->Dm().Conexao();
    struct Row
    {
        const char* versao;
        int empresa;
        int status;
    };
    for (const Row& r :
         {Row{"2025-02-27 23:59:59", 1, 1}, Row{"2025-01-10 08:00:00", 2, 3},
          Row{"2025-02-28 00:00:00", 1, 1}, Row{"2025-03-30 12:00:00", 2, 2}, Row{nullptr, 1, 1}})
        db.execute(
            QStringLiteral("insert into fila_impressao (doc_origem, doc_origem_id, empresa_idpk, imp_status, "
                           "doc_ultima_alteracao) values (1, '1', :e, :s, :v)"),
            {{QStringLiteral("e"), r.empresa},
             {QStringLiteral("s"), r.status},
             {QStringLiteral("v"), r.versao ? QVariant(QString::fromLatin1(r.versao)) : QVariant()}});

    modulo().ExcluirDocumentosAntigos();
    QStringList kept;
    Statement st(db, QStringLiteral(
                         "select coalesce(doc_ultima_alteracao, 'null') from fila_impressao order by idpk"));
    while (st.step())
        kept << st.columnText(0);
    // a row without a version is not older than anything
    EXPECT_EQ(kept, (QStringList{"2025-02-28 00:00:00", "2025-03-30 12:00:00", "null"}));
}

} // namespace
} // namespace zk::test

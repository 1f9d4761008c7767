// Deleting queue rows older than one calendar month, and rows whose change
// time is no date with the rows fetched around them.
#include "autoprint_fixture.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "support/named_rows.h"

#include <ostream>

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

// A change time that is no date, in rows fetched among dated ones.
struct HoraEstranhaCase
{
    const char* name;
    QVariant alteracao;
};
void PrintTo(const HoraEstranhaCase& c, std::ostream* os)
{
    *os << c.name;
}
class HoraEstranhaTable : public CleanupTest, public ::testing::WithParamInterface<HoraEstranhaCase>
{
};

TEST_P(HoraEstranhaTable, ARowWithNoDateGoesWithTheRowsFetchedAroundItAndAJustArrivedOneStays)
{
    clock->set(QDateTime(QDate(2025, 3, 31), QTime(10, 0)));
    Database& db = runtime->Dm().Conexao();
    // The rows in the order they were fetched: O a row past the month, K a
    // row of the month, U the row of the odd change time.
    const struct
    {
        const char* filas;
        bool fica; // whether the U row stays
    } ordens[] = {
        {"OUOK", false}, // fetched among rows past the month
        {"UOK", false},  // before every row, and one after it past the month
        {"OUO", false},  // among rows past the month, with no row of the month kept
        {"UO", false},   // before the only row, past the month
        {"OKU", true},   // just arrived
        {"OU", true},    // just arrived in a shop idle for a month
        {"KUK", true},   // among the month's rows
        {"KUO", true},   // before a document stamped long ago but fetched late
        {"KUKO", true},  // among the month's rows, and a document fetched late after them
        {"U", true},     // alone
    };
    for (const auto& ordem : ordens) {
        SCOPED_TRACE(ordem.filas);
        db.execute(QStringLiteral("delete from fila_impressao"));
        qint64 estranha = 0;
        for (const char* c = ordem.filas; *c; ++c) {
            const QVariant alteracao = *c == 'O'   ? QVariant(QStringLiteral("2025-01-10 08:00:00"))
                                       : *c == 'K' ? QVariant(QStringLiteral("2025-03-30 12:00:00"))
                                                   : GetParam().alteracao;
            db.execute(QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, "
                                      "doc_ultima_alteracao) values (1, 1, :v)"),
                       {{QStringLiteral("v"), alteracao}});
            if (*c == 'U')
                estranha = db.scalar(QStringLiteral("select max(idpk) from fila_impressao")).toLongLong();
        }
        modulo().ExcluirDocumentosAntigos();
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fila_impressao where idpk = :i"),
                            {{QStringLiteral("i"), estranha}})
                      .toInt(),
                  ordem.fica ? 1 : 0);
        // The dated rows follow the month's rule.
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fila_impressao where "
                                           "doc_ultima_alteracao = '2025-01-10 08:00:00'"))
                      .toInt(),
                  0);
    }
}

const HoraEstranhaCase kHorasEstranhas[] = {
    {"Null", QVariant()},
    {"Empty", QStringLiteral("")},
    {"Blanks", QStringLiteral("   ")},
    {"Garbage", QStringLiteral("ontem à tarde")},
    {"DayFirst", QStringLiteral("10/01/2025 08:00:00")},
    {"LeadingBlank", QStringLiteral(" 2025-01-10 08:00:00")},
    {"Now", QStringLiteral("now")},
    {"SmallNumber", QVariant(qint64(12345))},
    {"DateDigits", QVariant(qint64(20250110))},
    {"UnixTime", QVariant(qint64(1736496000))},
    {"Fraction", QVariant(2460685.5)},
};
INSTANTIATE_TEST_SUITE_P(Limpeza, HoraEstranhaTable, ::testing::ValuesIn(kHorasEstranhas), RowName{});

} // namespace
} // namespace zk::test

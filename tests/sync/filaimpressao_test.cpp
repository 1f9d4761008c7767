// The print queue's two lookups of a document: the duplicate rule of the
// feeders (origin, key and change time to the second, any company) and the
// newest row a deletion copy is made from (origin, key and company). Each
// seeks the document through an index instead of reading the whole queue,
// on a new file and on a file an earlier version made, and keeps its rule
// for the odd change times a queue may hold.
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "core/store/schema.h"
#include "support/named_rows.h"
#include "support/statement_trace.h"
#include "support/temp_data_root.h"
#include "sync/filaimpressao.h"

#include <QDir>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace zk::test {
namespace {

using sync::OrigemDocumento;
namespace Fila = sync::FilaImpressao;

// A queue row as a test stores it: values bound as they are, so a change
// time may be any text, a number or null.
struct LinhaGuardada
{
    // By default a row is key "5" of company 10 with one stored change time. The cases pair origin
    // 1 with OrigemDocumento::Venda and origin 2 with NotaFiscal.
    int origem = 1;
    QVariant id = QStringLiteral("5");
    qint64 empresa = 10;
    // A QVariant, so a case can store text, a real, an integer or null, and the column keeps the
    // value as bound.
    QVariant versao = QStringLiteral("2026-01-04 09:30:00");
    const char* status = "F";
    const char* numero = "1";
};

// Every value is bound as given with no conversion, so odd keys and change times reach the table
// exactly as the case wrote them; imp_status is always 1 and doc_dados an empty object.
void guardar(Database& db, const LinhaGuardada& linha)
{
    db.execute(
        QStringLiteral("insert into fila_impressao (doc_origem, doc_origem_id, empresa_idpk, imp_status, "
                       "doc_status, doc_numero, doc_dados, doc_ultima_alteracao) values (:o, :id, :e, 1, "
                       ":s, :n, '{}', :v)"),
        {{QStringLiteral("o"), linha.origem},
         {QStringLiteral("id"), linha.id},
         {QStringLiteral("e"), linha.empresa},
         {QStringLiteral("s"), QString::fromLatin1(linha.status)},
         {QStringLiteral("n"), QString::fromLatin1(linha.numero)},
         {QStringLiteral("v"), linha.versao}});
}

// The plan's lines of every statement on the queue that call runs.
QStringList planosDaFila(Database& db, const std::function<void(Database&)>& chamar)
{
    // The trace records each statement run while chamar runs. It is stopped first so the
    // statements behind queryPlan are not mixed into texts.
    StatementTrace trace(db);
    chamar(db);
    trace.stop();
    QStringList linhas;
    // Only statements naming the queue are planned, and the lines of all their plans are joined in
    // one list.
    for (const QString& sql : trace.texts())
        if (sql.contains(QLatin1String("fila_impressao")))
            linhas << queryPlan(db, sql);
    return linhas;
}

// Whether the plan seeks the queue on exactly these columns and nowhere
// scans or sorts it.
bool buscaPeloIndice(const QStringList& plano, const QString& colunas)
{
    // A full scan of the queue or a temporary B-tree (a sort) anywhere fails at once, even if
    // another line seeks. A seek counts only through an index named with "INDEX " and ending in
    // exactly the given columns, e.g. "(doc_origem=? AND doc_origem_id=?)".
    bool busca = false;
    for (const QString& linha : plano) {
        if (linha.startsWith(QLatin1String("SCAN fila_impressao")) ||
            linha.contains(QLatin1String("TEMP B-TREE")))
            return false;
        busca = busca || (linha.startsWith(QLatin1String("SEARCH fila_impressao USING ")) &&
                          linha.contains(QLatin1String("INDEX ")) &&
                          linha.endsWith(QLatin1Char('(') + colunas + QLatin1Char(')')));
    }
    return busca;
}

class FilaImpressaoTest : public TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        // Each test opens its own file under the temporary root, and CriarTabelasFaltantes gives
        // it the current tables.
        db = std::make_unique<Database>(path(QStringLiteral("fila.db")));
        CriarTabelasFaltantes(*db);
    }
    void TearDown() override
    {
        // The database is closed before the temporary root is removed.
        db.reset();
        TempDataRoot::TearDown();
    }
    int linhas() { return db->scalar(QStringLiteral("select count(*) from fila_impressao")).toInt(); }

    std::unique_ptr<Database> db;
};

// --- the plans --------------------------------------------------------------------

struct BuscaCase
{
    const char* name;
    std::function<void(Database&)> chamar;
    const char* colunas; // what the seek is on, as SQLite's plan writes it
};
void PrintTo(const BuscaCase& c, std::ostream* os)
{
    *os << c.name;
}
class BuscaTable : public FilaImpressaoTest, public ::testing::WithParamInterface<BuscaCase>
{
};

TEST_P(BuscaTable, TheLookupSeeksTheDocumentThroughAnIndex)
{
    // Twenty rows over keys 0 to 6 and companies 10 and 11 give key 5 three rows (i = 5, 12, 19).
    // Only i = 12 is in company 10, which is the row the deletion copy reads.
    for (int i = 0; i < 20; ++i)
        guardar(*db, {1, QString::number(i % 7), 10 + i % 2});
    const QStringList plano = planosDaFila(*db, GetParam().chamar);
    EXPECT_TRUE(buscaPeloIndice(plano, QLatin1String(GetParam().colunas))) << plano.join('\n').toStdString();
}

const BuscaCase kBuscas[] = {
    {"VersionOfAFetchedDocument",
     [](Database& db) {
         Fila::existeVersao(db, OrigemDocumento::Venda, QStringLiteral("5"),
                            QStringLiteral("2026-01-04 09:30:00"));
     },
     "doc_origem=? AND doc_origem_id=?"},
    {"NewestRowOfADeletedDocument",
     [](Database& db) {
         // An ASSERT in a lambda returning void only leaves the lambda. The copy must succeed so
         // that its statements are the ones traced.
         ASSERT_TRUE(Fila::copiarComoExcluido(db, OrigemDocumento::Venda, QStringLiteral("5"), 10,
                                              QStringLiteral("2026-01-05 10:00:00")));
     },
     "doc_origem=? AND doc_origem_id=? AND empresa_idpk=?"},
};
INSTANTIATE_TEST_SUITE_P(Fila, BuscaTable, ::testing::ValuesIn(kBuscas), RowName{});

TEST_F(FilaImpressaoTest, AFileOfAnEarlierVersionGetsTheDocumentIndexAtItsNextOpenAndKeepsItsRows)
{
    // The version lookup is the one run against the older file.
    const BuscaCase& versao = kBuscas[0];
    {
        // A file laid out as the earlier version made it: tables from createSql alone, with no
        // lookup index, at the path TDm then opens. The row count checked there shows it is that
        // file.
        QDir().mkpath(path(QStringLiteral("DatabaseEtiquetas")));
        Database antigo(path(QStringLiteral("DatabaseEtiquetas/database.db")));
        for (const TableSchema& t : tabelasDoBanco())
            antigo.execute(QString::fromLatin1(t.createSql));
        // Thirty rows: origins 1 and 2 alternate by tens over keys 0 to 9. For example i = 5 and
        // 25 are origin 1 key 5, and i = 15 is origin 2 key 5.
        for (int i = 0; i < 30; ++i)
            guardar(antigo, {1 + (i / 10) % 2, QString::number(i % 10), 10});
        // This first shows the old file really seeks nowhere, so the check after the reopen proves
        // the index came from it. The scope closes the file before TDm opens it.
        ASSERT_FALSE(buscaPeloIndice(planosDaFila(antigo, versao.chamar), QLatin1String(versao.colunas)));
    }
    TDm dm;
    Database& conexao = dm.Conexao();
    // After TDm opens the file, the same lookup seeks through the index, all 30 rows remain, and
    // sale 5 at the default time is still found.
    const QStringList plano = planosDaFila(conexao, versao.chamar);
    EXPECT_TRUE(buscaPeloIndice(plano, QLatin1String(versao.colunas))) << plano.join('\n').toStdString();
    EXPECT_EQ(conexao.scalar(QStringLiteral("select count(*) from fila_impressao")).toInt(), 30);
    EXPECT_TRUE(Fila::existeVersao(conexao, OrigemDocumento::Venda, QStringLiteral("5"),
                                   QStringLiteral("2026-01-04 09:30:00")));
}

// --- the duplicate rule -------------------------------------------------------------

struct VersaoCase
{
    const char* name;
    std::vector<LinhaGuardada> guardadas;
    const char* versao; // of sale 5, as the feeders ask: "YYYY-MM-DD HH:MM:SS"
    bool existe;
    OrigemDocumento origem = OrigemDocumento::Venda;
};
void PrintTo(const VersaoCase& c, std::ostream* os)
{
    *os << c.name;
}
class VersaoTable : public FilaImpressaoTest, public ::testing::WithParamInterface<VersaoCase>
{
};

TEST_P(VersaoTable, TheQueueHoldsAVersionOnlyWithTheSameOriginKeyAndSecond)
{
    for (const LinhaGuardada& linha : GetParam().guardadas)
        guardar(*db, linha);
    // Only the change time differs between most cases; key "5" and the default sale origin are
    // asked for unless a case sets another origin.
    EXPECT_EQ(Fila::existeVersao(*db, GetParam().origem, QStringLiteral("5"),
                                 QString::fromLatin1(GetParam().versao)),
              GetParam().existe);
}

// Wraps the text in a QString so the column stores text, not a number.
QVariant emTexto(const char* t)
{
    return QString::fromLatin1(t);
}

// Stored times are cut to the second, never rounded: .999 matches 09:30:00 but not 09:30:01. A
// date alone is midnight, and an offset is applied, so 09:30 at -03:00 matches 12:30. Text in the
// service's day-first form, integers and null match nothing. The company is ignored, while origin
// and key must match, with a stored integer 5 equal to "5".
const VersaoCase kVersoes[] = {
    {"TheSameTime", {{}}, "2026-01-04 09:30:00", true},
    {"TheNextSecond", {{}}, "2026-01-04 09:30:01", false},
    {"StoredWithT", {{.versao = emTexto("2026-01-04T09:30:00")}}, "2026-01-04 09:30:00", true},
    {"StoredWithFractionsCutToTheSecond",
     {{.versao = emTexto("2026-01-04 09:30:00.999")}},
     "2026-01-04 09:30:00",
     true},
    {"FractionsAreNotRoundedUp",
     {{.versao = emTexto("2026-01-04 09:30:00.999")}},
     "2026-01-04 09:30:01",
     false},
    {"StoredAsADateAloneIsMidnight", {{.versao = emTexto("2026-01-04")}}, "2026-01-04 00:00:00", true},
    {"StoredWithAnOffsetIsMovedByIt",
     {{.versao = emTexto("2026-01-04 09:30:00-03:00")}},
     "2026-01-04 12:30:00",
     true},
    {"StoredAsARealNumberIsAJulianDay", {{.versao = 2461044.895833333}}, "2026-01-04 09:30:00", true},
    {"StoredAsUnixSecondsIsNoTime", {{.versao = qint64(1767519000)}}, "2026-01-04 09:30:00", false},
    {"StoredInTheServicesFormIsNoTime",
     {{.versao = emTexto("04/01/2026 09:30:00")}},
     "2026-01-04 09:30:00",
     false},
    {"StoredNull", {{.versao = QVariant()}}, "2026-01-04 09:30:00", false},
    {"AnOlderVersionWithAKeyAboveANewerOne",
     {{.versao = emTexto("2026-01-04 09:40:00")}, {.versao = emTexto("2026-01-04 09:30:00")}},
     "2026-01-04 09:30:00",
     true},
    {"BetweenTwoVersions",
     {{.versao = emTexto("2026-01-04 09:40:00")}, {.versao = emTexto("2026-01-04 09:30:00")}},
     "2026-01-04 09:35:00",
     false},
    {"AnotherCompanysRow", {{.empresa = 20}}, "2026-01-04 09:30:00", true},
    {"AnInvoiceOfTheSameKey", {{.origem = 2}}, "2026-01-04 09:30:00", false},
    {"AnInvoiceAskedForAsAnInvoice",
     {{.origem = 2}},
     "2026-01-04 09:30:00",
     true,
     OrigemDocumento::NotaFiscal},
    {"AKeyStoredAsANumber", {{.id = 5}}, "2026-01-04 09:30:00", true},
    {"AKeyWithALeadingZeroIsAnotherDocument", {{.id = emTexto("05")}}, "2026-01-04 09:30:00", false},
};
INSTANTIATE_TEST_SUITE_P(Fila, VersaoTable, ::testing::ValuesIn(kVersoes), RowName{});

// --- the row a deletion copies ------------------------------------------------------

struct CopiaCase
{
    const char* name;
    std::vector<LinhaGuardada> guardadas;
    const char* copiada; // doc_numero of the row copied; null when none is
};
void PrintTo(const CopiaCase& c, std::ostream* os)
{
    *os << c.name;
}
class CopiaTable : public FilaImpressaoTest, public ::testing::WithParamInterface<CopiaCase>
{
};

TEST_P(CopiaTable, SaleFiveOfCompanyTenIsCopiedFromItsNewestRow)
{
    for (const LinhaGuardada& linha : GetParam().guardadas)
        guardar(*db, linha);
    // The count is taken first so a copy must add exactly one row and a refusal none.
    const int antes = linhas();
    const bool copiou = Fila::copiarComoExcluido(*db, OrigemDocumento::Venda, QStringLiteral("5"), 10,
                                                 QStringLiteral("2026-01-05 10:00:00"));
    ASSERT_EQ(copiou, GetParam().copiada != nullptr);
    ASSERT_EQ(linhas(), antes + (copiou ? 1 : 0));
    if (!copiou)
        return;
    // The copy is the row with the highest idpk. It carries the source's doc_numero, status
    // "excluido" and the change time passed in.
    EXPECT_EQ(
        db->scalar(QStringLiteral("select doc_numero || ' ' || doc_status || ' ' || doc_ultima_alteracao "
                                  "from fila_impressao order by idpk desc limit 1"))
            .toString(),
        QStringLiteral("%1 excluido 2026-01-05 10:00:00").arg(QLatin1String(GetParam().copiada)));
}

// The source is the newest matching row by idpk, whatever its change time; rows of another company
// or origin are ignored. When the newest match is already a deletion copy nothing is copied, but a
// later version is. Keys "05", "50" and "5 " are not "5".
const CopiaCase kCopias[] = {
    {"TheNewestKeyWhateverItsChangeTime",
     {{.versao = emTexto("2026-01-04 09:40:00"), .numero = "1"},
      {.versao = emTexto("2026-01-04 09:30:00"), .numero = "2"}},
     "2"},
    {"AnotherCompanysNewerRowIsLeft", {{.numero = "1"}, {.empresa = 20, .numero = "2"}}, "1"},
    {"AnInvoicesNewerRowIsLeft", {{.numero = "1"}, {.origem = 2, .numero = "2"}}, "1"},
    {"ANewestDeletionCopyGetsNoOther", {{.numero = "1"}, {.status = "excluido", .numero = "2"}}, nullptr},
    {"AVersionAfterACopyIsCopiedAgain",
     {{.numero = "1"}, {.status = "excluido", .numero = "2"}, {.numero = "3"}},
     "3"},
    {"OtherKeysAreOtherDocuments",
     {{.id = emTexto("05")}, {.id = emTexto("50")}, {.id = emTexto("5 ")}},
     nullptr},
};
INSTANTIATE_TEST_SUITE_P(Fila, CopiaTable, ::testing::ValuesIn(kCopias), RowName{});

} // namespace
} // namespace zk::test

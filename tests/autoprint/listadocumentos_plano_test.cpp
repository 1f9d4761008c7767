// Every statement the documents list runs on the print queue, with and
// without the search and the filters, is read through an index or by key:
// SQLite's plan of each (EXPLAIN QUERY PLAN) never scans the queue, never
// sorts it in a temporary tree and never walks the company's rows without a
// limit. The statements are those the list really runs, recorded as it runs
// them. A search reads the index of its kind, and the pages it reads are
// counted: the customer text and the number come from index entries, not
// from the rows, whatever the queue holds.
#include "autoprint/listadocumentos.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "documentos_fixture.h"
#include "support/named_rows.h"
#include "support/statement_trace.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>
#include <sqlite3.h>

namespace zk::test {
namespace {

using autoprint::FiltrosLista;
using autoprint::ListaDocumentos;

class PlanoTest : public AutoprintDbTest
{
public:
    void SetUp() override
    {
        AutoprintDbTest::SetUp();
        // 60 dated rows and 120 without a change time, so that paging
        // starts after rows of both kinds.
        for (int i = 0; i < 180; ++i)
            adicionar(
                i < 60 ? QVariant(QStringLiteral("2024-05-10 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')))
                       : QVariant());
    }
    qint64 adicionar(const QVariant& alteracao)
    {
        exec(QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, doc_tipo, doc_numero, "
                            "doc_cliente, doc_ultima_alteracao) values (10, 1, 'venda', '7', 'Ana', :u)"),
             {{":u", alteracao}});
        return scalar(QStringLiteral("select max(idpk) from fila_impressao")).toLongLong();
    }
    // The oldest row moves above every other.
    void redatarAMaisAntiga()
    {
        exec(QStringLiteral("update fila_impressao set doc_ultima_alteracao = '2030-01-01 00:00:00' "
                            "where idpk = (select min(idpk) from fila_impressao)"));
    }
    // The plan's lines of a statement that reads the queue badly: a scan, a
    // sort, or a walk of every row of the company (an index sought by the
    // company alone, with no limit to stop it).
    QStringList problemas(const QString& sql)
    {
        static const QRegularExpression soEmpresa(QStringLiteral(R"(INDEX \S+ \(empresa_idpk=\?\)$)"));
        const bool limitado = sql.contains(QLatin1String("LIMIT"), Qt::CaseInsensitive);
        QStringList ruins;
        for (const QString& detalhe : queryPlan(*db, sql))
            if (detalhe.startsWith(QLatin1String("SCAN fila_impressao")) ||
                detalhe.contains(QLatin1String("TEMP B-TREE FOR ORDER BY")) ||
                (!limitado && detalhe.contains(soEmpresa)))
                ruins << detalhe;
        return ruins;
    }
};

using Passo = std::function<void(ListaDocumentos&, PlanoTest&)>;

struct PlanoCase
{
    const char* name;
    Passo preparar; // not recorded
    Passo medir;    // every statement it runs is checked
};
void PrintTo(const PlanoCase& c, std::ostream* os)
{
    *os << c.name;
}
class PlanoTable : public PlanoTest, public ::testing::WithParamInterface<PlanoCase>
{
};

const FiltrosLista kFiltros[] = {
    {},
    {QStringLiteral("7")},
    {QStringLiteral("ana")},
    {{}, 1},
    {{}, 0, 1},
    {QStringLiteral("ana"), 1, 1},
    {QStringLiteral(" 007 ")},
    {QStringLiteral("007"), 1, 1},
    {QStringLiteral(" ÁNÃ ")},
};

TEST_P(PlanoTable, EveryStatementReadsTheQueueThroughAnIndexOrByKey)
{
    for (const FiltrosLista& filtros : kFiltros) {
        SCOPED_TRACE(("search \"" + filtros.busca + "\" type " + QString::number(filtros.tipo) + " state " +
                      QString::number(filtros.statusImpressao))
                         .toStdString());
        ListaDocumentos lista(*db, [] { return kEmpresa; });
        lista.BuscarDocumentos(filtros);
        if (GetParam().preparar)
            GetParam().preparar(lista, *this);
        StatementTrace rastro(*db);
        GetParam().medir(lista, *this);
        rastro.stop();
        int daFila = 0;
        for (const QString& sql : rastro.texts()) {
            if (!sql.contains(QLatin1String("fila_impressao")))
                continue;
            ++daFila;
            EXPECT_EQ(problemas(sql), QStringList()) << sql.toStdString();
        }
        EXPECT_GT(daFila, 0) << "no statement recorded";
    }
}

const PlanoCase kPlanos[] = {
    {"FirstPage",
     {},
     [](ListaDocumentos& l, PlanoTest&) {
         l.BuscarDocumentos({});
     }},
    {"NextPageAfterADatedRow",
     {},
     [](ListaDocumentos& l, PlanoTest&) {
         l.CarregarPaginaDocumentos();
     }},
    {"NextPageAfterARowWithNoChangeTime",
     [](ListaDocumentos& l, PlanoTest&) { l.CarregarPaginaDocumentos(); },
     [](ListaDocumentos& l, PlanoTest&) {
         l.CarregarPaginaDocumentos();
     }},
    {"Reload", [](ListaDocumentos& l, PlanoTest&) { l.CarregarPaginaDocumentos(); },
     [](ListaDocumentos& l, PlanoTest&) {
         l.RecarregarDocumentos();
     }},
    {"NewRows",
     {},
     [](ListaDocumentos& l, PlanoTest& t) {
         t.adicionar(QStringLiteral("2030-01-01 00:00:00"));
         l.CarregarNovosDocumentos();
     }},
    {"RedatedRowsAfterADatedRow",
     {},
     [](ListaDocumentos& l, PlanoTest& t) {
         t.redatarAMaisAntiga();
         l.CarregarNovosDocumentos();
     }},
    {"RedatedRowsAfterARowWithNoChangeTime",
     [](ListaDocumentos& l, PlanoTest&) { l.CarregarPaginaDocumentos(); },
     [](ListaDocumentos& l, PlanoTest&) {
         l.CarregarNovosDocumentos();
     }},
    {"OneRowAlone",
     {},
     [](ListaDocumentos& l, PlanoTest&) {
         if (!l.linhas().empty())
             l.AtualizarDocumento(l.linhas().front().idpk);
         else
             l.AtualizarDocumento(1);
     }},
};
INSTANTIATE_TEST_SUITE_P(Planos, PlanoTable, ::testing::ValuesIn(kPlanos), RowName{});

// A queue whose rows each hold a document of about 2 KB, a page of the file
// apiece, as the feeders store them: a search that read the rows would read
// a page for each.
class LeituraBuscaTest : public PlanoTest
{
public:
    static constexpr int kLinhas = 200;

    void SetUp() override
    {
        AutoprintDbTest::SetUp();
        const QString documento(2000, QLatin1Char('x'));
        Transaction t(*db);
        Statement st(*db, QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, doc_tipo, "
                                         "doc_numero, doc_cliente, doc_dados, doc_ultima_alteracao) "
                                         "values (:e, 1, 'venda', :n, :c, :d, :u)"));
        for (int i = 0; i < kLinhas; ++i) {
            st.bind(QStringLiteral(":e"), i % 9 == 4 ? kOutra : kEmpresa);
            st.bind(QStringLiteral(":n"), i == 77   ? QStringLiteral("777")
                                          : i == 78 ? QStringLiteral("0777")
                                                    : QString::number(1000 + i));
            st.bind(QStringLiteral(":c"), i == 77      ? QStringLiteral("Ubiratã Ímpar")
                                          : i % 3 == 0 ? QStringLiteral("MARIA DA CONCEIÇÃO")
                                                       : QStringLiteral("Bruno"));
            st.bind(QStringLiteral(":d"), documento);
            st.bind(QStringLiteral(":u"), QDateTime(QDate(2024, 5, 1), QTime(0, 0))
                                              .addSecs(60 * i)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            st.execute();
        }
        t.commit();
    }
    // The pages of the file the connection asked for while ler ran, from its
    // cache or from the file.
    int paginasLidas(const std::function<void()>& ler)
    {
        const auto contar = [this] {
            Database::Lock lock = db->lock();
            int total = 0;
            for (const int op : {SQLITE_DBSTATUS_CACHE_HIT, SQLITE_DBSTATUS_CACHE_MISS}) {
                int atual = 0, pico = 0;
                sqlite3_db_status(db->handle(), op, &atual, &pico, 1);
                total += atual;
            }
            return total;
        };
        contar();
        ler();
        return contar();
    }
};

struct LeituraCase
{
    const char* name;
    FiltrosLista filtros;
    const char* indice; // the index every statement of the search reads
    int linhas;         // the rows of its first page
};
void PrintTo(const LeituraCase& c, std::ostream* os)
{
    *os << c.name;
}
class LeituraTable : public LeituraBuscaTest, public ::testing::WithParamInterface<LeituraCase>
{
};

TEST_P(LeituraTable, ASearchReadsItsIndexAndOnlyTheRowsItLists)
{
    const LeituraCase& c = GetParam();
    ListaDocumentos lista(*db, [] { return kEmpresa; });
    StatementTrace rastro(*db);
    const int paginas = paginasLidas([&] { lista.BuscarDocumentos(c.filtros); });
    rastro.stop();
    EXPECT_EQ(static_cast<int>(lista.linhas().size()), c.linhas);
    // A row each, and a few pages of the indexes; reading every row of the
    // company would take more than a hundred.
    EXPECT_LE(paginas, c.linhas + 20);
    int buscas = 0;
    for (const QString& sql : rastro.texts()) {
        if (!sql.contains(QLatin1String(":CLIENTE")) && !sql.contains(QLatin1String(":NUMERO")))
            continue;
        ++buscas;
        // A compound's own lines (the merge of its SELECTs) read nothing.
        static const QStringList kLinhasDaUniao{QStringLiteral("MERGE (UNION ALL)"), QStringLiteral("LEFT"),
                                                QStringLiteral("RIGHT")};
        QStringList outras;
        for (const QString& linha : queryPlan(*db, sql))
            if (!linha.contains(QStringLiteral("INDEX %1 ").arg(QLatin1String(c.indice))) &&
                !kLinhasDaUniao.contains(linha))
                outras << linha;
        EXPECT_TRUE(outras.isEmpty()) << outras.join(QLatin1Char('\n')).toStdString() << "\n"
                                      << sql.toStdString();
    }
    EXPECT_GT(buscas, 0) << "no search recorded";
}

const LeituraCase kLeituras[] = {
    {"ACustomerTextThatMatchesNone", {QStringLiteral("wanderléia")}, "fila_impressao_empresa_cliente", 0},
    {"ACustomerTextThatMatchesOneWithOtherAccentsAndCase",
     {QStringLiteral("UBIRATA ímpar")},
     "fila_impressao_empresa_cliente",
     1},
    {"ACustomerTextThatMatchesAThird",
     {QStringLiteral("Conceiçao")},
     "fila_impressao_empresa_cliente",
     ListaDocumentos::kLimite},
    {"ACustomerTextWithTheFilters",
     {QStringLiteral("bruno"), 1, 1},
     "fila_impressao_empresa_cliente",
     ListaDocumentos::kLimite},
    {"ANumberWithALeadingZeroAsTypedAndPlainly",
     {QStringLiteral("0777")},
     "fila_impressao_empresa_numero",
     2},
    {"ANumberWithoutZeros", {QStringLiteral("777")}, "fila_impressao_empresa_numero", 1},
    {"ANumberLargerThanAny", {QStringLiteral("9223372036854775807")}, "fila_impressao_empresa_numero", 0},
};
INSTANTIATE_TEST_SUITE_P(Leituras, LeituraTable, ::testing::ValuesIn(kLeituras), RowName{});

// A file an earlier version made has the queue without the search indexes:
// the next open adds them over the rows it holds, and keeps every row.
TEST_F(LeituraBuscaTest, AnEarlierVersionsQueueGetsTheSearchIndexesAtTheNextOpenWithItsRows)
{
    db->execute(QStringLiteral("drop index fila_impressao_empresa_cliente"));
    db->execute(QStringLiteral("drop index fila_impressao_empresa_numero"));
    db->close();
    TDm dm;
    Database& conexao = dm.Conexao();
    conexao.open();
    EXPECT_EQ(
        conexao
            .scalar(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name in "
                                   "('fila_impressao_empresa_cliente', 'fila_impressao_empresa_numero')"))
            .toInt(),
        2);
    EXPECT_EQ(conexao.scalar(QStringLiteral("select count(*) from fila_impressao")).toInt(), kLinhas);
    ListaDocumentos lista(conexao, [] { return kEmpresa; });
    lista.BuscarDocumentos({QStringLiteral("ubirata")});
    ASSERT_EQ(lista.linhas().size(), 1u);
    EXPECT_EQ(lista.linhas()[0].numero, QStringLiteral("777"));
}

} // namespace
} // namespace zk::test

// Every statement the documents list runs on the print queue, with and
// without the search and the filters, is read through an index or by key:
// SQLite's plan of each (EXPLAIN QUERY PLAN) never scans the queue nor sorts
// it in a temporary tree. The statements are those the list really runs,
// recorded as it runs them.
#include "autoprint/listadocumentos.h"
#include "documentos_fixture.h"
#include "support/named_rows.h"
#include "support/statement_trace.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>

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
    // The plan's lines of a statement that reads the queue badly.
    QStringList problemas(const QString& sql)
    {
        QStringList ruins;
        for (const QString& detalhe : queryPlan(*db, sql))
            if (detalhe.startsWith(QLatin1String("SCAN fila_impressao")) ||
                detalhe.contains(QLatin1String("TEMP B-TREE FOR ORDER BY")))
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
    {}, {QStringLiteral("7")}, {QStringLiteral("ana")}, {{}, 1}, {{}, 0, 1}, {QStringLiteral("ana"), 1, 1},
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

} // namespace
} // namespace zk::test

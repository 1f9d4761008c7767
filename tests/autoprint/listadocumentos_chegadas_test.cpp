// The rows a refresh of the documents list takes: only those added since the
// list was read, each where its change time puts it, over queues with clean
// change times, keys above older change times (a service that sends newest
// first), odd change times (real numbers among them) and one change time
// shared by every row. A new list over a queue (a restart) announces nothing.
#include "autoprint/listadocumentos.h"
#include "core/store/query.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "documentos_fixture.h"
#include "support/named_rows.h"

#include <QDateTime>
#include <algorithm>
#include <ostream>
#include <vector>

namespace zk::test {
namespace {

using autoprint::ListaDocumentos;

// How the queue's change times are made.
enum class Forma
{
    Limpa,         // rising with the key
    ChavesAcima,   // pages of 20 fetched newest first
    Estranha,      // texts that are no date, blanks, numbers, nulls and dates
    UmaSo,         // one time for every row
    GrandeInversa, // 3,000 rows in pages of 500 fetched newest first
};

class ChegadasTest : public AutoprintDbTest
{
public:
    // The change time of row i of n of a queue of that form.
    static QVariant alteracao(Forma forma, int i)
    {
        const auto data = [](int minuto) {
            return QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0))
                                .addSecs(60 * minuto)
                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        };
        // Within a page fetched newest first, row i holds the time of the
        // page's mirror row.
        const auto inversa = [&](int pagina) {
            const int inicio = i - i % pagina;
            return data(inicio + pagina - 1 - i % pagina);
        };
        switch (forma) {
        case Forma::Limpa:
            return data(i);
        case Forma::ChavesAcima:
            return inversa(20);
        case Forma::GrandeInversa:
            return inversa(500);
        case Forma::UmaSo:
            return QStringLiteral("2024-05-10 10:00:00");
        case Forma::Estranha:
            switch (i % 6) {
            case 0:
                return data(1000 - i);
            case 1:
                return QStringLiteral("");
            case 2:
                return QStringLiteral("   ");
            case 3:
                return QStringLiteral("sem data");
            case 4:
                return QVariant(qint64(20240510 + i % 12));
            default:
                return QVariant();
            }
        }
        return {};
    }
    static int tamanho(Forma forma) { return forma == Forma::GrandeInversa ? 3000 : 120; }

    void encher(Forma forma)
    {
        Transaction t(*db);
        Statement st(*db,
                     QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, doc_tipo, "
                                    "doc_numero, doc_ultima_alteracao) values (:e, 1, 'venda', :n, :u)"));
        for (int i = 0; i < tamanho(forma); ++i) {
            // Another company's rows between, as two companies' syncs do.
            st.bind(QStringLiteral(":e"), i % 9 == 4 ? kOutra : kEmpresa);
            st.bind(QStringLiteral(":n"), QString::number(i));
            st.bind(QStringLiteral(":u"), alteracao(forma, i));
            st.execute();
        }
        t.commit();
    }
    qint64 novaLinha(const QVariant& alteracao)
    {
        exec(QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, doc_tipo, doc_numero, "
                            "doc_ultima_alteracao) values (:e, 1, 'venda', 'nova', :u)"),
             {{":e", kEmpresa}, {":u", alteracao}});
        return scalar(QStringLiteral("select max(idpk) from fila_impressao")).toLongLong();
    }
    QVariant alteracaoDe(qint64 idpk)
    {
        return scalar(QStringLiteral("select doc_ultima_alteracao from fila_impressao where idpk = :i"),
                      {{":i", idpk}});
    }
    // The company's rows in the list's order, as a new search reads them.
    std::vector<qint64> ordemDaFila()
    {
        Query q(*db, QStringLiteral("select idpk from fila_impressao where empresa_idpk = :e "
                                    "order by doc_ultima_alteracao desc, idpk desc"));
        q.setParams({{":e", kEmpresa}});
        q.open();
        std::vector<qint64> ids;
        for (q.first(); !q.eof(); q.next())
            ids.push_back(q.value(0).toLongLong());
        return ids;
    }
    static std::vector<qint64> listados(const ListaDocumentos& lista)
    {
        std::vector<qint64> ids;
        for (const auto& d : lista.linhas())
            ids.push_back(d.idpk);
        return ids;
    }
    ListaDocumentos novaLista()
    {
        return ListaDocumentos(*db, [] { return kEmpresa; });
    }
};

struct ReinicioCase
{
    const char* name;
    Forma forma;
};
void PrintTo(const ReinicioCase& c, std::ostream* os)
{
    *os << c.name;
}
class ReinicioTable : public ChegadasTest, public ::testing::WithParamInterface<ReinicioCase>
{
};

TEST_P(ReinicioTable, ANewListOverTheQueueAnnouncesNothingAndHoldsOnePage)
{
    encher(GetParam().forma);
    ListaDocumentos lista = novaLista();
    lista.BuscarDocumentos({});
    EXPECT_EQ(lista.CarregarNovosDocumentos(), 0);
    EXPECT_TRUE(lista.ultimasInseridas().empty());
    const std::vector<qint64> ordem = ordemDaFila();
    EXPECT_EQ(listados(lista), std::vector<qint64>(ordem.begin(), ordem.begin() + ListaDocumentos::kLimite));
}

const ReinicioCase kReinicios[] = {
    {"CleanChangeTimes", Forma::Limpa},
    {"KeysAboveOlderTimes", Forma::ChavesAcima},
    {"OddTimes", Forma::Estranha},
    {"OneSharedTime", Forma::UmaSo},
    {"ABigQueueFetchedNewestFirst", Forma::GrandeInversa},
};
INSTANTIATE_TEST_SUITE_P(Chegadas, ReinicioTable, ::testing::ValuesIn(kReinicios), RowName{});

// What changes in the queue between the list's read and its refresh.
enum class Mudanca
{
    Nada,
    NovaComOTempoDoTopo,    // a new row with the first row's change time
    NovaNaParteLida,        // a new row with the 31st row's change time
    NovaAlemDaParteLida,    // a new row with the change time of a row ten past the part read
    NovaSemAlteracao,       // a new row without a change time
    RedatadaParaOTopo,      // a row ten past the part read changed in place to the first row's time
    RedatadaParaAParteLida, // the same row changed to the 31st row's time
    NovaNaLinhaAtual,       // a new row with the current row's change time: it takes the current number
    NovaComTempoReal,       // a new row whose change time is a real number, below every text
};

struct AtualizacaoCase
{
    const char* name;
    Forma forma;
    Mudanca mudanca;
    int umaPagina;    // rows the refresh lists with one page read
    int todasPaginas; // and with every page read
};
void PrintTo(const AtualizacaoCase& c, std::ostream* os)
{
    *os << c.name;
}
class AtualizacaoTable : public ChegadasTest, public ::testing::WithParamInterface<AtualizacaoCase>
{
};

// The list after a refresh is the queue's order as far as paging read (all
// of it once every page is read), each row once; it counts what it added.
TEST_P(AtualizacaoTable, ARefreshListsWhatArrivedWhereItsChangeTimePutsIt)
{
    const AtualizacaoCase& c = GetParam();
    for (const bool todas : {false, true}) {
        SCOPED_TRACE(todas ? "every page read" : "one page read");
        exec(QStringLiteral("delete from fila_impressao"));
        encher(c.forma);
        ListaDocumentos lista = novaLista();
        lista.BuscarDocumentos({});
        while (todas && lista.temMais())
            lista.CarregarPaginaDocumentos();
        const std::vector<qint64> antes = listados(lista);
        lista.setLinhaAtual(35);
        const qint64 atual = antes[35];
        const std::vector<qint64> ordem = ordemDaFila();
        // A row ten past the part read, or the last row when there is none.
        const bool temAlem = ordem.size() > antes.size() + 10;
        const qint64 alem = temAlem ? ordem[antes.size() + 10] : ordem.back();
        switch (c.mudanca) {
        case Mudanca::Nada:
            break;
        case Mudanca::NovaComOTempoDoTopo:
            novaLinha(alteracaoDe(antes[0]));
            break;
        case Mudanca::NovaNaParteLida:
            novaLinha(alteracaoDe(antes[30]));
            break;
        case Mudanca::NovaAlemDaParteLida:
            novaLinha(alteracaoDe(alem));
            break;
        case Mudanca::NovaSemAlteracao:
            novaLinha(QVariant());
            break;
        case Mudanca::NovaNaLinhaAtual:
            novaLinha(alteracaoDe(atual));
            break;
        case Mudanca::NovaComTempoReal:
            novaLinha(20240515.5);
            break;
        case Mudanca::RedatadaParaOTopo:
        case Mudanca::RedatadaParaAParteLida:
            if (temAlem)
                exec(QStringLiteral("update fila_impressao set doc_ultima_alteracao = :u where idpk = :i"),
                     {{":u", alteracaoDe(antes[c.mudanca == Mudanca::RedatadaParaOTopo ? 0 : 30])},
                      {":i", alem}});
            break;
        }

        const int n = lista.CarregarNovosDocumentos();
        std::vector<qint64> esperado = ordemDaFila();
        if (!todas)
            esperado.erase(std::find(esperado.begin(), esperado.end(), antes.back()) + 1, esperado.end());
        EXPECT_EQ(listados(lista), esperado);
        EXPECT_EQ(n, todas ? c.todasPaginas : c.umaPagina);
        EXPECT_EQ(n, static_cast<int>(esperado.size() - antes.size()));
        // The rows put in are those not listed before, at the numbers given.
        std::vector<int> novas;
        for (int i = 0; i < static_cast<int>(esperado.size()); ++i)
            if (std::find(antes.begin(), antes.end(), esperado[i]) == antes.end())
                novas.push_back(i);
        EXPECT_EQ(lista.ultimasInseridas(), novas);
        EXPECT_EQ(lista.linhas()[lista.linhaAtual()].idpk, atual) << "the current row moved";
        EXPECT_EQ(lista.CarregarNovosDocumentos(), 0) << "the next refresh announced again";
    }
}

const AtualizacaoCase kAtualizacoes[] = {
    {"CleanTimesNothingNew", Forma::Limpa, Mudanca::Nada, 0, 0},
    {"CleanTimesANewRowOnTop", Forma::Limpa, Mudanca::NovaComOTempoDoTopo, 1, 1},
    {"CleanTimesANewRowInThePartRead", Forma::Limpa, Mudanca::NovaNaParteLida, 1, 1},
    {"CleanTimesANewRowPastThePartRead", Forma::Limpa, Mudanca::NovaAlemDaParteLida, 0, 1},
    {"CleanTimesANewRowWithNoChangeTime", Forma::Limpa, Mudanca::NovaSemAlteracao, 0, 1},
    {"CleanTimesARowRedatedToTheTopsTime", Forma::Limpa, Mudanca::RedatadaParaOTopo, 1, 0},
    {"CleanTimesARowRedatedIntoThePartRead", Forma::Limpa, Mudanca::RedatadaParaAParteLida, 1, 0},
    // The row the user is on moves down one: it stays the current one.
    {"CleanTimesANewRowAtTheCurrentRowsNumber", Forma::Limpa, Mudanca::NovaNaLinhaAtual, 1, 1},
    {"CleanTimesANewRowWithARealTime", Forma::Limpa, Mudanca::NovaComTempoReal, 0, 1},
    {"KeysAboveOlderTimesNothingNew", Forma::ChavesAcima, Mudanca::Nada, 0, 0},
    {"KeysAboveOlderTimesANewRowInThePartRead", Forma::ChavesAcima, Mudanca::NovaNaParteLida, 1, 1},
    {"KeysAboveOlderTimesANewRowPastThePartRead", Forma::ChavesAcima, Mudanca::NovaAlemDaParteLida, 0, 1},
    {"KeysAboveOlderTimesARowRedatedIntoThePartRead", Forma::ChavesAcima, Mudanca::RedatadaParaAParteLida, 1,
     0},
    {"OddTimesNothingNew", Forma::Estranha, Mudanca::Nada, 0, 0},
    {"OddTimesANewRowWithATextThatIsNoDateOnTop", Forma::Estranha, Mudanca::NovaComOTempoDoTopo, 1, 1},
    {"OddTimesANewRowInThePartRead", Forma::Estranha, Mudanca::NovaNaParteLida, 1, 1},
    {"OddTimesANewRowWithAnEmptyTimePastThePartRead", Forma::Estranha, Mudanca::NovaAlemDaParteLida, 0, 1},
    {"OddTimesANewRowWithNoChangeTime", Forma::Estranha, Mudanca::NovaSemAlteracao, 0, 1},
    {"OddTimesARowRedatedToTheTopsTime", Forma::Estranha, Mudanca::RedatadaParaOTopo, 1, 0},
    // Among the integers, below every text.
    {"OddTimesANewRowWithARealTime", Forma::Estranha, Mudanca::NovaComTempoReal, 0, 1},
    {"OneSharedTimeNothingNew", Forma::UmaSo, Mudanca::Nada, 0, 0},
    // A later key at the same time is above every row.
    {"OneSharedTimeANewRowGoesOnTop", Forma::UmaSo, Mudanca::NovaAlemDaParteLida, 1, 1},
    {"OneSharedTimeANewRowWithNoChangeTime", Forma::UmaSo, Mudanca::NovaSemAlteracao, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Chegadas, AtualizacaoTable, ::testing::ValuesIn(kAtualizacoes), RowName{});

// A listed row read again (its print state written) whose change time moved
// meanwhile stays where it was listed, and rows that arrive later are placed
// by the order the list shows.
TEST_F(ChegadasTest, ARowReadAgainKeepsItsPlaceForTheRowsThatArriveLater)
{
    encher(Forma::Limpa);
    ListaDocumentos lista = novaLista();
    lista.BuscarDocumentos({});
    const qint64 ultima = lista.linhas().back().idpk;
    const QVariant alteracao = alteracaoDe(ultima);
    exec(QStringLiteral("update fila_impressao set doc_ultima_alteracao = '2030-01-01 00:00:00', "
                        "imp_status = 3 where idpk = :i"),
         {{":i", ultima}});
    ASSERT_EQ(lista.AtualizarDocumento(ultima), ListaDocumentos::kLimite - 1);
    // A new row a second after the last row's former time goes above it.
    exec(QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, doc_tipo, doc_numero, "
                        "doc_ultima_alteracao) values (:e, 1, 'venda', 'nova', "
                        "datetime(:u, '+1 second'))"),
         {{":e", kEmpresa}, {":u", alteracao}});
    EXPECT_EQ(lista.CarregarNovosDocumentos(), 1);
    EXPECT_EQ(lista.ultimasInseridas(), (std::vector<int>{ListaDocumentos::kLimite - 1}));
    EXPECT_EQ(lista.linhas().back().idpk, ultima);
    EXPECT_EQ(lista.linhas().back().statusImpressao, QStringLiteral("IMPRESSO"));
}

} // namespace
} // namespace zk::test

// The documents screen offscreen: its filters, the rows that arrive, and
// printing and previewing through the executor's queue with the invoice
// questions asked once per click.
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "documentos_fixture.h"
#include "support/event_wait.h"
#include "support/named_rows.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <deque>
#include <ostream>

namespace zk::test {
namespace {

using autoprint::PedidoImpressao;
using autoprint::ResultadoImpressao;
using autoprint::TFrmImpressaoAutomaticaDocumentos;
using autoprint::TModeloImpressao;

// Builds the screen over the test database with callbacks that record each outside effect instead
// of doing it, so a test can inspect requests and questions and decide when and how each print job
// ends.
class FrmDocumentosTest : public AutoprintDbTest
{
public:
    void SetUp() override
    {
        AutoprintDbTest::SetUp();
        autoprint::ContextoDocumentos c;
        c.db = db.get();
        c.empresa = [] {
            return kEmpresa;
        };
        c.pastaDocumentos = [] {
            return QStringLiteral("/tmp/docs");
        };
        // Counts the calls; entering the screen once is expected to mark the menu once.
        c.marcarMenu = [this] {
            ++menuMarcado;
        };
        // Each request goes into pedidos and its promise into promessas at the same index, which
        // concluir relies on to pair them. The future stays pending until concluir sets it, so the
        // screen keeps printing, and a second click is ignored, for as long as a test needs.
        c.enviar = [this](PedidoImpressao p) {
            pedidos.push_back(p);
            auto promessa = std::make_shared<std::promise<ResultadoImpressao>>();
            promessas.push_back(promessa);
            return promessa->get_future();
        };
        // Each question is logged as "first option|second option|text" and answered from respostas
        // in order. Once the queue is empty the answer is 0, which the screen treats as a closed
        // question: ClosingTheModelQuestionSkipsThatInvoice queues nothing, so its invoice is
        // skipped.
        c.opcoes = [this](const QString& a, const QString& b, const QString& texto) {
            perguntas << a + QStringLiteral("|") + b + QStringLiteral("|") + texto;
            if (respostas.empty())
                return 0;
            const int r = respostas.front();
            respostas.pop_front();
            return r;
        };
        // Counts previews; a preview only reaches this callback after its result arrives through
        // concluir.
        c.visualizar = [this](const ResultadoImpressao&) {
            ++visualizados;
        };
        tela = std::make_unique<TFrmImpressaoAutomaticaDocumentos>(c);
        tela->resize(1100, 600);
    }
    void TearDown() override
    {
        // The screen is destroyed first because it holds a pointer to db, which the base teardown
        // releases.
        tela.reset();
        AutoprintDbTest::TearDown();
    }
    // Adds a queue row changed on 2024-05-10 at the given time and points it at an origin
    // document. The list shows the newest rows first, so the time sets the row's place: a row at
    // 12:00 comes before one at 10:00.
    qint64 doc(const QString& tipo, const QString& numero, const QString& hora,
               const QString& origemId = "501")
    {
        const qint64 id = addFila(tipo, numero, QStringLiteral("{}"), QStringLiteral("2024-05-10 ") + hora);
        exec(QStringLiteral("update fila_impressao set doc_origem_id = :o where idpk = :i"),
             {{":o", origemId}, {":i", id}});
        return id;
    }
    void selecionarTudo() { tela->DbGridDocumentos()->selectAll(); }
    // Ends every queued job as printed, writing the state as the executor would.
    void concluir()
    {
        // The row is written as printed before its promise is set. When the screen reacts to the
        // result and reads the row again, it already finds status 3, which it shows as IMPRESSO.
        for (size_t i = 0; i < promessas.size(); ++i) {
            exec(QStringLiteral("update fila_impressao set imp_status = 3 where idpk = :i"),
                 {{":i", pedidos[i].idpk}});
            ResultadoImpressao r;
            // A preview request ends as Visualizado and any other as Impresso, matching the
            // outcome the screen expects for each kind.
            r.desfecho = pedidos[i].visualizacao ? ResultadoImpressao::Desfecho::Visualizado
                                                 : ResultadoImpressao::Desfecho::Impresso;
            promessas[i]->set_value(r);
        }
        // Settled promises are dropped so a later call does not set them a second time. Requests
        // are kept, and later promises take indices from 0 again.
        promessas.clear();
        // The results reach the screen through the event loop, so events are served until it
        // leaves its printing state.
        ASSERT_TRUE(serveEventsUntil([this] { return !tela->imprimindo(); }));
    }

    std::unique_ptr<TFrmImpressaoAutomaticaDocumentos> tela;
    std::vector<PedidoImpressao> pedidos;
    std::vector<std::shared_ptr<std::promise<ResultadoImpressao>>> promessas;
    std::deque<int> respostas;
    QStringList perguntas;
    int menuMarcado = 0, visualizados = 0;
};

// The pix row below carries origin 77, so the three invoices with that origin have a charge and
// the charge question is asked. Answers {2, 1} choose the second model, ETIQUETA POR VOLUME, and
// SIM. Both questions are asked once for all three invoices, and the sale is sent as miVenda
// without a charge.
TEST_F(FrmDocumentosTest, ThreeInvoicesAndASaleAskTheModelAndChargesOnceAndReloadAfterPrinting)
{
    doc(QStringLiteral("nota fiscal"), QStringLiteral("1"), QStringLiteral("10:00:00"), QStringLiteral("77"));
    doc(QStringLiteral("venda"), QStringLiteral("2"), QStringLiteral("11:00:00"));
    doc(QStringLiteral("nota fiscal"), QStringLiteral("3"), QStringLiteral("12:00:00"), QStringLiteral("77"));
    doc(QStringLiteral("nota fiscal"), QStringLiteral("4"), QStringLiteral("13:00:00"), QStringLiteral("77"));
    // Gives origin '77' of company 10 a pix movement, the charge the second question asks about.
    exec(QStringLiteral(
        "insert into financeiro_movimento_pix (fmp_idpk, fmp_empresa_idpk, fmp_origem, fmp_origem_id) "
        "values (1, 10, 1, '77')"));
    tela->OnEnter();
    EXPECT_EQ(menuMarcado, 1);
    ASSERT_EQ(tela->lista().linhas().size(), 4u);
    selecionarTudo();
    // 2 answers the model question and 1 answers the charge question. Both are consumed in this
    // order.
    respostas = {2, 1};
    tela->pnBtnImprimirClick();
    ASSERT_EQ(perguntas.size(), 2);
    EXPECT_EQ(perguntas[0],
              QStringLiteral("DANFE A4|ETIQUETA POR VOLUME|Qual modelo de impressão deseja imprimir "
                             "para a nota fiscal?"));
    EXPECT_EQ(perguntas[1],
              QStringLiteral("SIM|NÃO|Deseja imprimir os boletos/pix cobrança das notas fiscais?"));
    ASSERT_EQ(pedidos.size(), 4u);
    int notas = 0;
    for (const auto& p : pedidos) {
        EXPECT_FALSE(p.visualizacao);
        EXPECT_EQ(p.empresa, kEmpresa);
        if (p.modelo == TModeloImpressao::miNfeEtiquetaVolume) {
            ++notas;
            EXPECT_TRUE(p.imprimirFatura);
        } else {
            EXPECT_EQ(p.modelo, TModeloImpressao::miVenda);
            EXPECT_FALSE(p.imprimirFatura);
        }
    }
    EXPECT_EQ(notas, 3);
    // The overlay stays up while the four futures are pending.
    EXPECT_TRUE(screens.overlayShown());

    // A second click while the jobs run queues nothing.
    tela->pnBtnImprimirClick();
    EXPECT_EQ(pedidos.size(), 4u);

    // Settling every job hides the overlay and reloads the list, so every row then reads IMPRESSO.
    concluir();
    EXPECT_FALSE(screens.overlayShown());
    for (const auto& d : tela->lista().linhas())
        EXPECT_EQ(d.statusImpressao, QStringLiteral("IMPRESSO"));
}

TEST_F(FrmDocumentosTest, ClosingTheModelQuestionSkipsThatInvoice)
{
    doc(QStringLiteral("nota fiscal"), QStringLiteral("1"), QStringLiteral("10:00:00"));
    doc(QStringLiteral("pedido"), QStringLiteral("2"), QStringLiteral("11:00:00"));
    tela->OnEnter();
    selecionarTudo();
    tela->pnBtnImprimirClick();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].modelo, TModeloImpressao::miPedido);
    concluir();
}

// With nothing selected, print sends nothing, while preview still takes the current row.
TEST_F(FrmDocumentosTest, WithNoRowSelectedPrintDoesNothingAndPreviewUsesTheCurrentRow)
{
    doc(QStringLiteral("orçamento"), QStringLiteral("9"), QStringLiteral("10:00:00"));
    tela->OnEnter();
    tela->DbGridDocumentos()->clearSelection();
    tela->pnBtnImprimirClick();
    EXPECT_TRUE(pedidos.empty());
    tela->pnBtnVisualizarClick();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].modelo, TModeloImpressao::miOrcamento);
    EXPECT_TRUE(pedidos[0].visualizacao);
    concluir();
    EXPECT_EQ(visualizados, 1);
    // A preview leaves the list as it was read.
    EXPECT_EQ(tela->lista().linhas()[0].statusImpressao, QStringLiteral("PENDENTE"));
}

TEST_F(FrmDocumentosTest, TheFiltersSearchAndNewRowsArriveWithAToast)
{
    doc(QStringLiteral("venda"), QStringLiteral("1"), QStringLiteral("10:00:00"));
    doc(QStringLiteral("pedido"), QStringLiteral("2"), QStringLiteral("11:00:00"));
    tela->OnEnter();
    EXPECT_EQ(tela->lista().linhas().size(), 2u);
    // Button 1 of the type filter keeps only the sale, row "1".
    tela->RgTipo()->button(1)->click();
    ASSERT_EQ(tela->lista().linhas().size(), 1u);
    EXPECT_EQ(tela->lista().linhas()[0].numero, QStringLiteral("1"));
    // This row is added after the list was read, and its 12:00 time puts it above row "1".
    doc(QStringLiteral("pedido"), QStringLiteral("3"), QStringLiteral("12:00:00"));
    tela->AtualizarTela();
    // The row added since the list was read arrives, whatever the filter;
    // the one the filter had left out was there before and does not.
    ASSERT_EQ(tela->lista().linhas().size(), 2u);
    EXPECT_EQ(tela->lista().linhas()[0].numero, QStringLiteral("3"));
    EXPECT_EQ(tela->lista().linhas()[1].numero, QStringLiteral("1"));
    const auto toasts = screens.callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args.value(0), QStringLiteral("1 novo(s) documento(s) chegaram."));
    // A lone quote as search text matches no row. The list is emptied and no error is shown.
    tela->EdtBuscarDocumentos()->setText(QStringLiteral("'"));
    QTest::keyClick(tela->EdtBuscarDocumentos(), Qt::Key_Return);
    EXPECT_TRUE(tela->lista().linhas().empty());
    // A second entry keeps the list.
    tela->OnEnter();
    EXPECT_TRUE(tela->lista().linhas().empty());
}

// 32767 characters, far above the 1,000 the error message allows. The search is refused in the
// error box and the list keeps its one row.
TEST_F(FrmDocumentosTest, ASearchTextTooLongIsRefusedInTheErrorBoxAndTheListStays)
{
    doc(QStringLiteral("venda"), QStringLiteral("1"), QStringLiteral("10:00:00"));
    tela->OnEnter();
    tela->EdtBuscarDocumentos()->setText(QString(32767, QChar(u'ü')));
    QTest::keyClick(tela->EdtBuscarDocumentos(), Qt::Key_Return);
    const auto erros = screens.callsOf(QStringLiteral("MostrarErro"));
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].args.value(0),
              QStringLiteral("Não foi possível ler a fila de impressão.\n\nO texto da "
                             "busca é longo demais: use até 1.000 caracteres."));
    EXPECT_EQ(tela->lista().linhas().size(), 1u);
}

// Five sales at 08:00 to 08:04 are listed newest first, so row 1 holds "3" and row 3 holds "1".
// Setting the current index with Select makes row 3 both marked and current. The two orders that
// arrive at 09:00 and 09:01 go on top and shift every old row down by two. The marks and the
// current row must follow the document numbers, not the row positions.
TEST_F(FrmDocumentosTest, RowsThatArriveKeepTheRowsTheUserSelectedAndTheCurrentOne)
{
    for (int i = 0; i < 5; ++i)
        doc(QStringLiteral("venda"), QString::number(i), QTime(8, i).toString(Qt::ISODate));
    tela->OnEnter();
    QTableView* grid = tela->DbGridDocumentos();
    // Rows "3" and "1" marked for printing, "1" the current one.
    grid->clearSelection();
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->setCurrentIndex(grid->model()->index(3, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    doc(QStringLiteral("pedido"), QStringLiteral("P1"), QStringLiteral("09:00:00"));
    doc(QStringLiteral("pedido"), QStringLiteral("P2"), QStringLiteral("09:01:00"));
    tela->AtualizarTela();
    ASSERT_EQ(tela->lista().linhas().size(), 7u);
    QStringList selecionados;
    for (const QModelIndex& i : grid->selectionModel()->selectedRows())
        selecionados << tela->lista().linhas()[i.row()].numero;
    selecionados.sort();
    EXPECT_EQ(selecionados, (QStringList{"1", "3"}));
    EXPECT_EQ(tela->lista().linhas()[grid->currentIndex().row()].numero, QStringLiteral("1"));
    // The grid's current row and the list's own current row must agree after the insertion.
    EXPECT_EQ(grid->currentIndex().row(), tela->lista().linhaAtual());
}

TEST_F(FrmDocumentosTest, TheGridHeadsItsColumnsInOrder)
{
    const QStringList titulos{"Status impressão", "Data impressão",  "Tipo", "Número", "Situação", "Cliente",
                              "Valor total (R$)", "Última alteração"};
    QAbstractItemModel* model = tela->DbGridDocumentos()->model();
    ASSERT_EQ(model->columnCount(), titulos.size());
    for (int c = 0; c < titulos.size(); ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titulos[c]);
}

// Each way a new search runs, after the list was scrolled down.
struct NovaBuscaCase
{
    const char* name;
    void (*buscar)(TFrmImpressaoAutomaticaDocumentos& tela);
};
// Names each parameterized case after its name field in test output.
void PrintTo(const NovaBuscaCase& c, std::ostream* os)
{
    *os << c.name;
}
class NovaBuscaTable : public FrmDocumentosTest, public ::testing::WithParamInterface<NovaBuscaCase>
{
};

// 120 sales a minute apart. The screen is shown so the grid really scrolls. Moving to row 45 loads
// the next page, since more than 50 rows are then listed. After each way of searching, only the
// first page of 50 rows is left, scrolled to the top with row 0 current.
TEST_P(NovaBuscaTable, ANewSearchShowsTheListFromItsTop)
{
    for (int i = 0; i < 120; ++i)
        doc(QStringLiteral("venda"), QString::number(i), QTime(8, 0).addSecs(60 * i).toString(Qt::ISODate));
    tela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get(), kEventWaitMs));
    tela->OnEnter();
    QTableView* grid = tela->DbGridDocumentos();
    // Down to the end, the second page loaded on the way.
    grid->setCurrentIndex(grid->model()->index(45, 0));
    ASSERT_GT(tela->lista().linhas().size(), 50u);
    grid->scrollToBottom();
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);

    GetParam().buscar(*tela);
    EXPECT_EQ(tela->lista().linhas().size(), 50u);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

const NovaBuscaCase kNovaBuscaCases[] = {
    {"SearchButton",
     [](TFrmImpressaoAutomaticaDocumentos& tela) {
         // Panel7 is the search button, found by its object name.
         tela.findChild<QAbstractButton*>(QStringLiteral("Panel7"))->click();
     }},
    {"EnterInTheBox",
     [](TFrmImpressaoAutomaticaDocumentos& tela) {
         QTest::keyClick(tela.EdtBuscarDocumentos(), Qt::Key_Return);
     }},
    {"TypeFilter",
     [](TFrmImpressaoAutomaticaDocumentos& tela) {
         tela.RgTipo()->button(1)->click();
     }},
    {"PrintStateFilter",
     [](TFrmImpressaoAutomaticaDocumentos& tela) {
         tela.RgStatusImpressao()->button(1)->click();
     }},
};
INSTANTIATE_TEST_SUITE_P(Documentos, NovaBuscaTable, ::testing::ValuesIn(kNovaBuscaCases), RowName{});

// Sales changed at minute i of 1 May, fetched in pages of 500 that come
// newest first.
void vendasMaisNovasPrimeiro(Database& db, int quantas)
{
    Transaction t(db);
    Statement st(db,
                 QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, doc_tipo, doc_numero, "
                                "doc_ultima_alteracao) values (10, 1, 'venda', :n, :u)"));
    // std::min ends a partial last page at quantas: with 1200 rows, the third page runs from 1199
    // down to 1000.
    for (int pagina = 0; pagina < quantas; pagina += 500)
        for (int i = std::min(pagina + 500, quantas) - 1; i >= pagina; --i) {
            st.bind(QStringLiteral(":n"), QString::number(i));
            st.bind(QStringLiteral(":u"), QDateTime(QDate(2024, 5, 1), QTime(0, 0))
                                              .addSecs(60 * i)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            st.execute();
        }
    t.commit();
}

// Over 2000 rows, the list and the grid both stop at kLimite. A refresh right after entering
// counts none of the rows beyond that limit as arrivals, so no toast is shown.
TEST_F(FrmDocumentosTest, AScreenOpenedOverABigQueueAnnouncesNothing)
{
    vendasMaisNovasPrimeiro(*db, 2000);
    tela->OnEnter();
    tela->AtualizarTela();
    EXPECT_TRUE(screens.callsOf(QStringLiteral("ExibirMensagemAviso")).empty());
    EXPECT_EQ(tela->lista().linhas().size(), static_cast<size_t>(autoprint::ListaDocumentos::kLimite));
    EXPECT_EQ(tela->DbGridDocumentos()->model()->rowCount(), autoprint::ListaDocumentos::kLimite);
}

// 30 sales at 08:00 to 08:29, newest first, so row r holds 29-r: row 4 is "25" and row 19 is "10".
// After N1 to N4 arrive, N1 goes to row 0 above 29. Sales 29 to 21 fill rows 1 to 9, then N2 and
// N3 take rows 10 and 11. Sales 20 to 6 fill rows 12 to 26 and N4 takes row 27, hence {0, 10, 11,
// 27}.
TEST_F(FrmDocumentosTest, RowsPutAtSeveralPlacesKeepTheSelectedRowsAndTheCurrentOne)
{
    for (int i = 0; i < 30; ++i)
        doc(QStringLiteral("venda"), QString::number(i), QTime(8, i).toString(Qt::ISODate));
    tela->OnEnter();
    QTableView* grid = tela->DbGridDocumentos();
    const auto selecionados = [&] {
        QStringList numeros;
        for (const QModelIndex& i : grid->selectionModel()->selectedRows())
            numeros << tela->lista().linhas()[i.row()].numero;
        numeros.sort();
        return numeros;
    };
    // Sales 25 and 10 marked for printing, 10 the current one.
    grid->clearSelection();
    grid->selectionModel()->select(grid->model()->index(4, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->setCurrentIndex(grid->model()->index(19, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(selecionados(), (QStringList{"10", "25"}));
    // One above every row, two between sales 21 and 20, one between 6 and 5.
    doc(QStringLiteral("venda"), QStringLiteral("N1"), QStringLiteral("08:40:00"));
    doc(QStringLiteral("venda"), QStringLiteral("N2"), QStringLiteral("08:20:30"));
    doc(QStringLiteral("venda"), QStringLiteral("N3"), QStringLiteral("08:20:20"));
    doc(QStringLiteral("venda"), QStringLiteral("N4"), QStringLiteral("08:05:30"));
    tela->AtualizarTela();

    ASSERT_EQ(tela->lista().linhas().size(), 34u);
    EXPECT_EQ(tela->lista().ultimasInseridas(), (std::vector<int>{0, 10, 11, 27}));
    EXPECT_EQ(grid->model()->rowCount(), 34);
    EXPECT_EQ(selecionados(), (QStringList{"10", "25"}));
    EXPECT_EQ(tela->lista().linhas()[grid->currentIndex().row()].numero, QStringLiteral("10"));
    EXPECT_EQ(grid->currentIndex().row(), tela->lista().linhaAtual());
    const auto toasts = screens.callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args.value(0), QStringLiteral("4 novo(s) documento(s) chegaram."));
}

} // namespace
} // namespace zk::test

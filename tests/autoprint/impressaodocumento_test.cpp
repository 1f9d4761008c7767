/*
 * Drives document printing through ImpressaoDocumento and ExecutorImpressao against the fixture's
 * database. It covers previews into a PDF file or into prepared pages, the choice of template, the
 * stop cases with their toast or written reason, unreadable records, lookups by bound values,
 * document file paths, the executor's single worker thread and the editor's sample report.
 * ImpressaoTest queues sale rows and reads back the toasts sent to the screen. The parametrized
 * suites pair each set of rows or setup step with the expected outcome, the imp_status left in the
 * queue row and the message. In these tests imp_status 1 is a row still pending and 2 a row whose
 * failure was written.
 */
#include "autoprint/executorimpressao.h"
#include "autoprint/relatoriodocumento.h"
#include "documentos_fixture.h"
#include "report/screens/previewdialog.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QDir>
#include <QFile>
#include <set>

namespace zk::test {
namespace {

using autoprint::ExecutorImpressao;
using autoprint::ImpressaoDocumento;
using autoprint::ResultadoImpressao;
using autoprint::TModeloImpressao;
using Desfecho = ResultadoImpressao::Desfecho;

class ImpressaoTest : public AutoprintDbTest
{
protected:
    // Queues a sale row numbered 1001. Only a null dados, the default, stores the fixture's sale
    // JSON; any string passed in, even a malformed or empty one, is handed on instead.
    qint64 filaVenda(const QString& dados = {})
    {
        return addFila(QStringLiteral("venda"), QStringLiteral("1001"),
                       dados.isNull() ? QString::fromStdString(venda().dump()) : dados);
    }
    // Collects the first argument of each ExibirMensagemAviso screen call, in call order; these
    // are the toast texts the tests compare.
    QStringList avisos() const
    {
        QStringList out;
        for (const ScreenCall& c : screens.callsOf(QStringLiteral("ExibirMensagemAviso")))
            out << c.args.value(0);
        return out;
    }
};

// A preview with an output path writes the PDF and reports Visualizado. The text check covers
// header, customer, items, total and change. The queue row must stay pending, with no print time.
TEST_F(ImpressaoTest, PreviewIntoAFileShowsTheSaleAndLeavesTheRowPending)
{
    addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
    const qint64 id = filaVenda();
    ImpressaoDocumento impressao(ambiente());
    const QString pdf = path(QStringLiteral("out/venda.pdf"));
    // The output folder is made first so the PDF path points into an existing directory.
    QDir().mkpath(path(QStringLiteral("out")));
    const ResultadoImpressao r =
        impressao.ImprimirDocumento(pedido(id, TModeloImpressao::miVenda, true, pdf));
    ASSERT_EQ(r.desfecho, Desfecho::Visualizado) << r.mensagem.toStdString();
    const QString text = pdfText(pdf);
    for (const char* esperado : {"Loja Zelkoria", "VENDA N. 1001", "Maria Souza", "Cafe Torrado 500g",
                                 "Moedor Manual", "TOTAL R$ 1.234,50", "TROCO: 65,50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(esperado))) << esperado << "\n" << text.toStdString();
    // A preview is not a print: the status remains 1 and imp_data_hora stays null.
    EXPECT_EQ(filaValor(id, "imp_status").toInt(), 1);
    EXPECT_TRUE(filaValor(id, "imp_data_hora").isNull());
}

// Without a file path, the preview hands back its pages instead: one page for this sale, titled
// with the kind and the number.
TEST_F(ImpressaoTest, PreviewHandsBackPreparedPages)
{
    addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
    ImpressaoDocumento impressao(ambiente());
    const ResultadoImpressao r =
        impressao.ImprimirDocumento(pedido(filaVenda(), TModeloImpressao::miVenda, true));
    ASSERT_EQ(r.desfecho, Desfecho::Visualizado);
    ASSERT_TRUE(r.paginas);
    EXPECT_EQ(r.paginas->pages.size(), 1u);
    EXPECT_EQ(r.paginas->title, QStringLiteral("venda 1001"));
}

// One template-choice case: the rows to insert and the key modeloDoTipo is expected to return.
struct EscolhaCase
{
    std::string name;
    // rows: key, company (0 = global), editable, deleted
    std::vector<std::tuple<int, int, const char*, const char*>> modelos;
    int esperado; // 0: none
};
// Lets gtest print the case by its name alone.
void PrintTo(const EscolhaCase& c, std::ostream* os)
{
    *os << c.name;
}

class EscolhaModeloTest : public AutoprintDbTest, public ::testing::WithParamInterface<EscolhaCase>
{
};

// Each tuple becomes a VENDA_AUTOMATICA row; a company of 0 is stored as null, which makes the row
// global.
TEST_P(EscolhaModeloTest, TemplateIsTheNewestEditableOfTheCompanyOrGlobalAndNeverDeleted)
{
    for (const auto& [k, e, ed, x] : GetParam().modelos)
        addModelo(k, e ? QVariant(e) : QVariant(), QStringLiteral("VENDA_AUTOMATICA"),
                  QStringLiteral("x.fr3"), QLatin1String(ed), QLatin1String(x));
    // A PEDIDO_AUTOMATICA row with the highest key and the editable flag, which a sale lookup must
    // never return.
    addModelo(99, QVariant(), QStringLiteral("PEDIDO_AUTOMATICA"), QStringLiteral("y.fr3"), "S");
    const auto m = autoprint::modeloDoTipo(*db, kEmpresa, QStringLiteral("VENDA_AUTOMATICA"));
    // A missing template maps to 0 so it can be compared with the case's expected key.
    EXPECT_EQ(m ? m->idpk : 0, GetParam().esperado);
}

// Worked cases: editable_before_service picks the editable company row 3 over the non-editable
// global 5, despite its lower key. higher_key_among_equals picks 7 over 5.
// deleted_custom_copy_skipped falls back to 5 because the editable copy is marked deleted.
// other_company_never keeps 5, since company 20's editable row is not the test company's.
const EscolhaCase kEscolhas[] = {
    {"none", {}, 0},
    {"editable_before_service", {{5, 0, "N", "N"}, {3, 10, "S", "N"}}, 3},
    {"higher_key_among_equals", {{5, 0, "N", "N"}, {7, 0, "N", "N"}}, 7},
    {"deleted_custom_copy_skipped", {{5, 0, "N", "N"}, {-1, 10, "S", "S"}}, 5},
    {"other_company_never", {{5, 0, "N", "N"}, {8, 20, "S", "N"}}, 5},
};
// RowName supplies each instance's name from its case.
INSTANTIATE_TEST_SUITE_P(Modelos, EscolhaModeloTest, ::testing::ValuesIn(kEscolhas), RowName{});

// One case where printing stops before or during output: its setup, key, model and expected
// result.
struct ParadaCase
{
    std::string name;
    // Optional setup run on the fixture before the row is queued; when empty, nothing runs.
    std::function<void(AutoprintDbTest&)> preparar;
    const char* idpk; // "" empty, "row" the row made
    TModeloImpressao modelo;
    Desfecho desfecho;
    int status;       // imp_status afterwards
    QString mensagem; // toast, or state-2 reason beginning
};
void PrintTo(const ParadaCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParadaTest : public ImpressaoTest, public ::testing::WithParamInterface<ParadaCase>
{
};

// The row is queued after the setup. Its key is replaced unless the case says "row", so empty,
// unknown or odd keys are looked up against a real queue.
TEST_P(ParadaTest, ADocumentThatCannotPrintEndsWithItsToastOrItsReasonWritten)
{
    const ParadaCase& c = GetParam();
    if (c.preparar)
        c.preparar(*this);
    const qint64 id = filaVenda();
    ImpressaoDocumento impressao(ambiente());
    auto p = pedido(id, c.modelo);
    if (QLatin1String(c.idpk) != QLatin1String("row"))
        p.idpk = QLatin1String(c.idpk);
    const ResultadoImpressao r = impressao.ImprimirDocumento(p);
    EXPECT_EQ(r.desfecho, c.desfecho);
    // An empty expected message makes startsWith always true, so those cases do not check the
    // text.
    EXPECT_TRUE(r.mensagem.startsWith(c.mensagem)) << r.mensagem.toStdString();
    EXPECT_EQ(filaValor(id, "imp_status").toInt(), c.status);
    // An Aviso outcome must show exactly its message, once, as a toast; any other outcome shows
    // none.
    if (c.desfecho == Desfecho::Aviso)
        EXPECT_EQ(avisos(), QStringList{c.mensagem});
    else
        EXPECT_TRUE(avisos().isEmpty());
}

// Adds the fixture's sale template as global key 1 without setting any printer.
void comModelo(AutoprintDbTest& t)
{
    t.addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), t.modeloVenda());
}

// Stops: miNenhum ends as Nada with nothing shown. An empty, unknown or SQL-looking key toasts and
// leaves the row untouched, since "1 or 1=1" matches no document. A missing template or printer
// also toasts. An uninstalled printer name and an unparsable template are failures written to the
// row with status 2.
const ParadaCase kParadas[] = {
    {"no_model_prints_nothing", {}, "row", TModeloImpressao::miNenhum, Desfecho::Nada, 1, {}},
    {"empty_key",
     {},
     "",
     TModeloImpressao::miVenda,
     Desfecho::Aviso,
     1,
     QStringLiteral("Não foi possivel encontrar um documento para impressão!")},
    {"unknown_row",
     {},
     "987654",
     TModeloImpressao::miVenda,
     Desfecho::Aviso,
     1,
     QStringLiteral("Documento não encontrado!")},
    {"key_with_sql",
     {},
     "1 or 1=1",
     TModeloImpressao::miVenda,
     Desfecho::Aviso,
     1,
     QStringLiteral("Documento não encontrado!")},
    {"no_template",
     {},
     "row",
     TModeloImpressao::miVenda,
     Desfecho::Aviso,
     1,
     QStringLiteral("Não foi encontrado o arquivo de impressão!")},
    {"no_printer_set", comModelo, "row", TModeloImpressao::miVenda, Desfecho::Aviso, 1,
     QStringLiteral("É necessário configurar uma impressora para impressão!")},
    {"unknown_printer",
     [](AutoprintDbTest& t) {
         comModelo(t);
         // A printer name that no installed queue has, so the run gets past the missing-printer
         // toast and then fails.
         t.definirParametros({{"impressora_documentos_padrao", "Épson Não Existe 123"}});
     },
     "row", TModeloImpressao::miVenda, Desfecho::Falhou, 2, QString()},
    {"broken_template",
     [](AutoprintDbTest& t) {
         const QString f = t.arquivo(QStringLiteral("quebrado.fr3"));
         // An unclosed tag, so the template cannot be parsed.
         writeFile(f, "<TfrxReport><nao fecha");
         t.addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), f);
         // A printer is set so that the stop comes from the template rather than from the
         // missing-printer toast.
         t.definirParametros({{"impressora_documentos_padrao", "ZK_PDF"}});
     },
     "row", TModeloImpressao::miVenda, Desfecho::Falhou, 2, QStringLiteral("Modelo de impressão inválido")},
};
INSTANTIATE_TEST_SUITE_P(Impressao, ParadaTest, ::testing::ValuesIn(kParadas), RowName{});

// A body that is not JSON, and one over five MiB, both fail with the same written reason and
// status 2.
TEST_F(ImpressaoTest, UnreadableOrHugeRecordsWriteTheirFailure)
{
    addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
    ImpressaoDocumento impressao(ambiente());
    const qint64 naoJson = filaVenda(QStringLiteral("{nao é json"));
    // 5 * 1024 * 1024 'a' characters plus the 8 wrapper characters give a 5,242,888-character
    // body.
    const qint64 enorme = filaVenda(QStringLiteral("{\"x\":\"") + QString(5 * 1024 * 1024, QLatin1Char('a')) +
                                    QStringLiteral("\"}"));
    for (qint64 id : {naoJson, enorme}) {
        const ResultadoImpressao r = impressao.ImprimirDocumento(pedido(id, TModeloImpressao::miVenda));
        EXPECT_EQ(r.desfecho, Desfecho::Falhou);
        EXPECT_EQ(filaValor(id, "imp_status").toInt(), 2);
        EXPECT_EQ(filaValor(id, "imp_erro").toString(), QStringLiteral("Dados do documento ilegíveis."));
    }
}

// The DANFE template and the A4 printer are in place, yet an empty nof_nfe_xml must fail with its
// reason rather than print.
TEST_F(ImpressaoTest, InvoiceWithoutItsXmlFailsRatherThanPrintingAnother)
{
    addModelo(1, QVariant(), QStringLiteral("NFE_DANFE_A4"), QStringLiteral("danfe.fr3"));
    definirParametros({{"impressora_documentos_A4", "ZK_PDF"}});
    const qint64 id = addFila(QStringLiteral("nota fiscal"), QStringLiteral("345"),
                              QStringLiteral(R"({"nof_numero": 345, "nof_nfe_xml": ""})"));
    ImpressaoDocumento impressao(ambiente());
    const ResultadoImpressao r = impressao.ImprimirDocumento(pedido(id, TModeloImpressao::miNfeRetrato));
    EXPECT_EQ(r.desfecho, Desfecho::Falhou);
    EXPECT_EQ(filaValor(id, "imp_erro").toString(), QStringLiteral("XML da nota fiscal não encontrado"));
}

// ConsultaExisteFatura needs both the origin id and the origin to match, and a quote-laden id
// finds nothing. ExisteImpressaoPersonalizada is true only for a non-deleted template of the given
// company and type.
TEST_F(ImpressaoTest, ChargesAndCustomTemplatesAreFoundByBoundValues)
{
    exec(QStringLiteral("insert into financeiro_movimento_pix (fmp_idpk, fmp_origem, fmp_origem_id) values "
                        "(1, 2, '77')"));
    EXPECT_TRUE(autoprint::ConsultaExisteFatura(*db, QStringLiteral("77"), QStringLiteral("2")));
    EXPECT_FALSE(autoprint::ConsultaExisteFatura(*db, QStringLiteral("77"), QStringLiteral("1")));
    EXPECT_FALSE(autoprint::ConsultaExisteFatura(*db, QStringLiteral("77' or '1'='1"), QStringLiteral("2")));

    // Key -1 is the company's editable sale template; -2 belongs to kOutra and -3 is marked
    // deleted, so neither of those counts.
    addModelo(-1, kEmpresa, QStringLiteral("VENDA_AUTOMATICA"), QStringLiteral("c.fr3"), "S");
    addModelo(-2, kOutra, QStringLiteral("PEDIDO_AUTOMATICA"), QStringLiteral("c.fr3"), "S");
    addModelo(-3, kEmpresa, QStringLiteral("ORCAMENTO_AUTOMATICA"), QStringLiteral("c.fr3"), "S", "S");
    EXPECT_TRUE(autoprint::ExisteImpressaoPersonalizada(*db, kEmpresa, QStringLiteral("VENDA_AUTOMATICA")));
    EXPECT_FALSE(autoprint::ExisteImpressaoPersonalizada(*db, kEmpresa, QStringLiteral("PEDIDO_AUTOMATICA")));
    EXPECT_FALSE(
        autoprint::ExisteImpressaoPersonalizada(*db, kEmpresa, QStringLiteral("ORCAMENTO_AUTOMATICA")));
}

// Files go under the folder, then the date as yyyyMM, then the kind, then the URL's last path
// segment. Here the date gives 202405 and the URL gives nota-1.xml.
TEST_F(ImpressaoTest, DocumentFilesStayInsideTheCompanyFolder)
{
    const QString pasta = QStringLiteral("/d/XML123");
    const QDate maio(2024, 5, 10);
    EXPECT_EQ(autoprint::caminhoArquivoDocumento(pasta, maio, QStringLiteral("NFCe"),
                                                 QStringLiteral("http://h/x/nota-1.xml")),
              QStringLiteral("/d/XML123/202405/NFCe/nota-1.xml"));
    // URLs whose last segment is "..", empty or "." yield an empty path instead of one that leaves
    // or names the folder.
    for (const char* url : {"http://h/..", "http://h/", "http://h/a/."})
        EXPECT_TRUE(autoprint::caminhoArquivoDocumento(pasta, maio, QStringLiteral("boleto"),
                                                       QString::fromLatin1(url))
                        .isEmpty())
            << url;
}

// Five jobs run in submission order, all on one thread that is not the test's.
TEST_F(ImpressaoTest, ExecutorRunsJobsInOrderOnItsOwnThread)
{
    ExecutorImpressao executor(ambiente());
    std::vector<int> ordem;
    std::vector<std::future<std::thread::id>> futuros;
    for (int i = 0; i < 5; ++i)
        futuros.push_back(executor.executar([&ordem, i](ImpressaoDocumento&) {
            ordem.push_back(i);
            return std::this_thread::get_id();
        }));
    std::set<std::thread::id> threads;
    for (auto& f : futuros)
        threads.insert(f.get());
    EXPECT_EQ(ordem, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());

    // A job that prints through the executor runs in place instead of waiting on itself.
    const auto r = executor
                       .executar([&executor, this](ImpressaoDocumento&) {
                           // A miNenhum request with key 0 returns Nada.
                           return executor.ImprimirDocumento(pedido(0, TModeloImpressao::miNenhum));
                       })
                       .get();
    EXPECT_EQ(r.desfecho, Desfecho::Nada);
}

// An exception thrown by a job reaches the caller through the future's get, and the executor still
// runs the next job.
TEST_F(ImpressaoTest, ExecutorErrorsReachTheCaller)
{
    ExecutorImpressao executor(ambiente());
    auto f = executor.executar([](ImpressaoDocumento&) -> int { throw std::runtime_error("falhou"); });
    EXPECT_THROW(f.get(), std::runtime_error);
    EXPECT_EQ(executor.executar([](ImpressaoDocumento&) { return 7; }).get(), 7);
}

} // namespace
} // namespace zk::test

namespace zk::test {
namespace {

// With no pedido queued, the editor report fills frxDsVenda with each field's own name. Once rows
// exist, it uses the newest of the company's kind, here "Novo" at 11:00, skipping the later row
// that belongs to kOutra.
TEST_F(ImpressaoTest, EditorReportHoldsTheNewestDocumentOfItsKindOrPlaceholders)
{
    QString vazio;
    {
        // This report lives only inside the block, before any row is queued.
        const auto report = autoprint::novoRelatorioDocumento(*db, kEmpresa, TModeloImpressao::miPedido);
        const auto vendas = report->dataSets().find(QStringLiteral("frxDsVenda"));
        ASSERT_TRUE(vendas);
        vazio = vendas->value(0, vendas->fieldNames().indexOf(QStringLiteral("ven_cliente_nome"))).toString();
    }
    EXPECT_EQ(vazio, QStringLiteral("ven_cliente_nome"));

    addFila(QStringLiteral("pedido"), QStringLiteral("1"),
            QString::fromStdString(venda("1", "Antigo").dump()), QStringLiteral("2024-05-10 10:00:00"));
    addFila(QStringLiteral("pedido"), QStringLiteral("2"), QString::fromStdString(venda("2", "Novo").dump()),
            QStringLiteral("2024-05-10 11:00:00"));
    addFila(QStringLiteral("pedido"), QStringLiteral("3"), QString::fromStdString(venda("3", "Outra").dump()),
            QStringLiteral("2024-05-10 12:00:00"), QStringLiteral("Aberta"), kOutra);
    auto report = autoprint::novoRelatorioDocumento(*db, kEmpresa, TModeloImpressao::miPedido);
    const auto vendas = report->dataSets().find(QStringLiteral("frxDsVenda"));
    ASSERT_TRUE(vendas);
    EXPECT_EQ(vendas->value(0, vendas->fieldNames().indexOf(QStringLiteral("ven_cliente_nome"))).toString(),
              QStringLiteral("Novo"));
    // A preview without its print (nothing came out) offers none, and the
    // zoom always.
    const autoprint::ResultadoImpressao semImpressao;
    EXPECT_TRUE(autoprint::opcoesVisualizacaoDocumento(semImpressao).allowZoom);
    EXPECT_FALSE(autoprint::opcoesVisualizacaoDocumento(semImpressao).print);
}

} // namespace
} // namespace zk::test

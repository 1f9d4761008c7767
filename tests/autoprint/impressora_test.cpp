// Printing onto a real print queue: a private cupsd whose queue "ZK_PDF"
// writes each job as a PDF file.
#include "autoprint/executorimpressao.h"
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "autoprint/relatoriodocumento.h"
#include "core/base/clock.h"
#include "cups_fixture.h"
#include "documentos_fixture.h"
#include "fatura_fixture.h"
#include "impressora_fixture.h"
#include "report/screens/previewdialog.h"
#include "report_test_support.h"
#include "shell/frm_opcoes.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace zk::test {
namespace {

using autoprint::ExecutorImpressao;
using autoprint::ResultadoImpressao;
using autoprint::TModeloImpressao;
using Desfecho = ResultadoImpressao::Desfecho;

using ImpressoraTest = ImpressoraDbTest;

// The sale prints through the executor onto ZK_PDF. The row becomes status 3 with the fixed
// clock's time, and the queued job carries the sale's text.
TEST_F(ImpressoraTest, ASalePrintsOnItsKindsPrinterAndItsRowIsMarkedPrinted)
{
    ASSERT_TRUE(cups);
    addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
    // The setting matches the installed queue ignoring case.
    definirParametros({{"impressora_documentos_padrao", "zk_pdf"}});
    const qint64 id =
        addFila(QStringLiteral("venda"), QStringLiteral("1001"), QString::fromStdString(venda().dump()));
    // Fixes the time the executor writes into imp_data_hora.
    ScopedClock clock(QDateTime(QDate(2026, 1, 4), QTime(9, 30, 0)));
    ExecutorImpressao executor(ambiente());
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(id, TModeloImpressao::miVenda));
    ASSERT_EQ(r.desfecho, Desfecho::Impresso) << r.mensagem.toStdString();
    EXPECT_EQ(filaValor(id, "imp_status").toInt(), 3);
    EXPECT_EQ(filaValor(id, "imp_data_hora").toString(), QStringLiteral("2026-01-04 09:30:00"));

    // Jobs reach the queue asynchronously, so the test waits for one before reading it.
    ASSERT_TRUE(cups->aguardarTrabalhos(1)) << "no job reached the queue";
    const QString job = cups->trabalhos().first();
    // The job title is the document kind followed by its number.
    EXPECT_EQ(cups->titulo(job), QStringLiteral("venda 1001"));
    const QString text = pdfText(job);
    for (const char* esperado : {"VENDA N. 1001", "Maria Souza", "Cafe Torrado 500g", "TOTAL R$ 1.234,50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(esperado))) << esperado << "\n" << text.toStdString();
}

// A configured but absent printer fails the row with status 2 and a written reason. No queue,
// including the default one, accepts a job.
TEST_F(ImpressoraTest, AnUnknownPrinterIsAFailureAndNothingReachesAnyQueue)
{
    ASSERT_TRUE(cups);
    addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
    definirParametros({{"impressora_documentos_padrao", "ZK PDF Não Instalada"}});
    cups->criarFilaPadrao(); // a fallback to the default printer would land there
    const qint64 id =
        addFila(QStringLiteral("venda"), QStringLiteral("1001"), QString::fromStdString(venda().dump()));
    ExecutorImpressao executor(ambiente());
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(id, TModeloImpressao::miVenda));
    EXPECT_EQ(r.desfecho, Desfecho::Falhou);
    EXPECT_EQ(filaValor(id, "imp_status").toInt(), 2);
    EXPECT_FALSE(filaValor(id, "imp_erro").toString().isEmpty());
    EXPECT_EQ(cups->trabalhosAceitos(), 0);
    EXPECT_TRUE(cups->trabalhosNaPadrao().isEmpty());
}

TEST_F(ImpressoraTest, VolumeLabelsPrintOnePerVolume)
{
    ASSERT_TRUE(cups);
    QDir().mkpath(arquivo(QStringLiteral("rel")));
    // The label template is copied out of the resources into the test folder so the template row
    // can name it by file path.
    QFile::copy(QStringLiteral(":/report/etiqueta_volume.fr3"), arquivo(QStringLiteral("rel/volume.fr3")));
    addModelo(1, QVariant(), QStringLiteral("NFE_ETIQUETA_VOLUME"),
              arquivo(QStringLiteral("rel/volume.fr3")));
    definirParametros({{"impressora_documentos_etiqueta", "ZK_PDF"}});
    // The volume block asks for 3 boxes of kind caixa.
    const qint64 id =
        addFila(QStringLiteral("nota fiscal"), QStringLiteral("345"),
                QStringLiteral(R"({"nof_numero": 345, "nof_serie": 1, "nof_dest_razao_social": "Cliente SA",
                                  "volume": {"nfv_quantidade": 3, "nfv_especie": "caixa"}})"));
    ExecutorImpressao executor(ambiente());
    ASSERT_EQ(executor.ImprimirDocumento(pedido(id, TModeloImpressao::miNfeEtiquetaVolume)).desfecho,
              Desfecho::Impresso);
    ASSERT_TRUE(cups->aguardarTrabalhos(1));
    const QString job = cups->trabalhos().first();
    // nfv_quantidade 3 gives three pages in one job, the last one reading "3 de 3 CAIXA".
    EXPECT_EQ(pdfPageCount(job), 3);
    EXPECT_TRUE(pdfText(job).contains(QStringLiteral("3 de 3 CAIXA")));
}

// Of invoice 1's charges, the one missing on the service and the non-PDF one are skipped. The
// DANFE, boleto 3 and the PIX charge print as three jobs, in that order.
TEST_F(FaturaImpressoraTest, AnInvoicePrintsItsDanfeThenEachChargeThatCanPrintAsAJobOfItsOwn)
{
    ASSERT_TRUE(cups);
    const qint64 id = addNota(QStringLiteral("1201"), QStringLiteral("1"), url("nfe-1201.xml"));
    // In the order they are listed: one the service does not have, one that
    // is not a PDF, then the real boleto, which must still print, and the PIX
    // charge.
    addBoleto(1, QStringLiteral("1"), url("nao-existe.pdf"));
    addBoleto(2, QStringLiteral("1"), url("recibo-quebrado.pdf"));
    addBoleto(3, QStringLiteral("1"), url("boleto-1201.pdf"));
    addBoleto(4, QStringLiteral("99"), url("boleto-1201.pdf")); // another document's charge
    addPix(1, QStringLiteral("1"), url("pix-1201.pdf"));

    ExecutorImpressao executor(ambiente());
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(id, TModeloImpressao::miNfeRetrato));
    ASSERT_EQ(r.desfecho, Desfecho::Impresso) << r.mensagem.toStdString();
    EXPECT_EQ(filaValor(id, "imp_status").toInt(), 3);

    ASSERT_TRUE(cups->aguardarTrabalhos(3)) << "expected the DANFE, the boleto and the PIX charge";
    // Checking the accepted count, not only the awaited one, rules out a fourth job such as
    // document 99's boleto.
    EXPECT_EQ(cups->trabalhosAceitos(), 3) << "only two charges can print";
    const QStringList jobs = cups->trabalhos();
    // The first job is the DANFE, carrying the issuer, the formatted number and the access key
    // read from the invoice XML.
    EXPECT_EQ(cups->titulo(jobs[0]), QStringLiteral("nota fiscal 1201"));
    const QString danfe = pdfText(jobs[0]);
    for (const char* esperado : {"DANFE", "Mercearia São João Ltda", "Nº 000.000.001",
                                 "3524 0512 3456 7800 0199 5500 1000 0000 0110 0000 0010"})
        EXPECT_TRUE(danfe.contains(QString::fromUtf8(esperado))) << esperado << "\n" << danfe.toStdString();
    EXPECT_EQ(cups->titulo(jobs[1]), QStringLiteral("boleto-1201.pdf"));
    // The boleto job keeps the sample PDF's page count.
    EXPECT_EQ(pdfPageCount(jobs[1]),
              pdfPageCount(QStringLiteral(ZK_FAKECLOUD_SAMPLE_DIR "/files/boleto-1201.pdf")));
    EXPECT_EQ(cups->titulo(jobs[2]), QStringLiteral("pix-1201.pdf"));

    // The file that is not a PDF says so; the one never downloaded is simply
    // left out.
    const QStringList toasts = avisos();
    // Only the non-PDF file raises a toast; it begins with its heading and names the file.
    ASSERT_EQ(toasts.size(), 1) << toasts.join(" | ").toStdString();
    EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("Não foi possível abrir o PDF!\r\n\r\n")));
    EXPECT_TRUE(toasts[0].contains(QStringLiteral("recibo-quebrado.pdf"))) << toasts[0].toStdString();
    // Downloads are stored under the company folder by year-month and kind. The failed download
    // leaves no file, while the PIX file remains.
    EXPECT_FALSE(QFile::exists(arquivo(QStringLiteral("XML12345678000195/202601/boleto/nao-existe.pdf"))));
    EXPECT_TRUE(QFile::exists(arquivo(QStringLiteral("XML12345678000195/202601/pixcobranca/pix-1201.pdf"))));
}

// The invoice preview is the label preview's window with its controls: the
// zoom to read the small print, and a print of the pages on the A4 printer.
TEST_F(FaturaImpressoraTest, AnInvoicePreviewZoomsAndPrintsItsDanfeOnTheA4PrinterLeavingTheRowPending)
{
    // The preview hands back pages, and the dialog built with the document's options must offer
    // zoom and print.
    ASSERT_TRUE(cups);
    const qint64 id = addNota(QStringLiteral("1201"), QStringLiteral("1"), url("nfe-1201.xml"));
    ExecutorImpressao executor(ambiente());
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(id, TModeloImpressao::miNfeRetrato, true));
    ASSERT_EQ(r.desfecho, Desfecho::Visualizado) << r.mensagem.toStdString();
    ASSERT_TRUE(r.paginas);

    report::PreviewDialog janela(*r.paginas, autoprint::opcoesVisualizacaoDocumento(r));
    QStringList botoes;
    QPushButton* imprimir = nullptr;
    for (QPushButton* b : janela.findChildren<QPushButton*>()) {
        botoes << b->text();
        if (b->text() == QLatin1String("Imprimir"))
            imprimir = b;
    }
    // Navigation, save, print and close buttons, in this order.
    EXPECT_EQ(botoes, (QStringList{"Primeira", "Anterior", "Próxima", "Última", "Salvar como PDF", "Imprimir",
                                   "Fechar"}));
    auto* zoom = janela.findChild<QComboBox*>();
    ASSERT_NE(zoom, nullptr);
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
    // Picking 200% sets the dialog's zoom factor to 2.0.
    EXPECT_DOUBLE_EQ(janela.zoom(), 2.0);

    ASSERT_NE(imprimir, nullptr);
    // The click prints the pages on the A4 printer's queue.
    imprimir->click();
    ASSERT_TRUE(cups->aguardarTrabalhos(1)) << "the preview's print reached no queue";
    const QString danfe = pdfText(cups->trabalhos().first());
    EXPECT_TRUE(danfe.contains(QStringLiteral("DANFE"))) << danfe.toStdString();
    EXPECT_EQ(filaValor(id, "imp_status").toInt(), 1); // printed by the screen's print, not here
}

// With the A4 setting empty, the preview still succeeds, but its print callback throws the
// missing-A4-printer message and no job is accepted.
TEST_F(FaturaImpressoraTest, AnInvoicePreviewsPrintWithoutAnA4PrinterSaysWhatIsMissing)
{
    ASSERT_TRUE(cups);
    definirParametros({{"impressora_documentos_A4", ""}});
    const qint64 id = addNota(QStringLiteral("1201"), QStringLiteral("1"), url("nfe-1201.xml"));
    ExecutorImpressao executor(ambiente());
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(id, TModeloImpressao::miNfeRetrato, true));
    ASSERT_EQ(r.desfecho, Desfecho::Visualizado) << r.mensagem.toStdString();
    ASSERT_TRUE(r.imprimir);
    try {
        r.imprimir();
        ADD_FAILURE() << "printed without a printer";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("É necessário configurar uma impressora para impressão de folhas A4!"));
    }
    EXPECT_EQ(cups->trabalhosAceitos(), 0);
}

// The executor that just printed 1201 must not reuse it for 1202, whose XML is missing. The row
// fails with its reason, and neither a DANFE nor boleto 5 goes out.
TEST_F(FaturaImpressoraTest, AnInvoiceWhoseXmlCannotBeHadFailsAndNeverPrintsTheInvoiceBefore)
{
    ASSERT_TRUE(cups);
    const qint64 primeira = addNota(QStringLiteral("1201"), QStringLiteral("1"), url("nfe-1201.xml"));
    const qint64 segunda = addNota(QStringLiteral("1202"), QStringLiteral("2"), url("nfe-1202.xml"));
    addBoleto(5, QStringLiteral("2"), url("boleto-1201.pdf"));
    ExecutorImpressao executor(ambiente());
    ASSERT_EQ(executor.ImprimirDocumento(pedido(primeira, TModeloImpressao::miNfeRetrato)).desfecho,
              Desfecho::Impresso);
    ASSERT_TRUE(cups->aguardarTrabalhos(1));

    // The same executor, whose last invoice was 1201: 1202 has no XML.
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(segunda, TModeloImpressao::miNfeRetrato));
    EXPECT_EQ(r.desfecho, Desfecho::Falhou);
    EXPECT_EQ(filaValor(segunda, "imp_status").toInt(), 2);
    EXPECT_EQ(filaValor(segunda, "imp_erro").toString(), QStringLiteral("XML da nota fiscal não encontrado"));
    // Neither the DANFE nor its charge reaches the queue.
    EXPECT_EQ(cups->trabalhosAceitos(), 1);
}

// The documents screen printing through the executor: the questions are the
// option dialog the program shows, answered by a click on its first button.
class FrmDocumentosImpressoraTest : public FaturaImpressoraTest
{
protected:
    // Wires the documents screen to the executor. enviar forwards each request; opcoes records
    // each question as "a|b|texto" and answers it through the real option dialog; marcarMenu and
    // visualizar do nothing.
    void SetUp() override
    {
        FaturaImpressoraTest::SetUp();
        imprimirVendasTambem();
        // Created before the screen, whose enviar calls into it.
        executor = std::make_unique<ExecutorImpressao>(ambiente());
        autoprint::ContextoDocumentos c;
        c.db = db.get();
        c.empresa = [] {
            return kEmpresa;
        };
        c.pastaDocumentos = [this] {
            return arquivo(QStringLiteral("XML12345678000195"));
        };
        c.marcarMenu = [] {
        };
        c.enviar = [this](autoprint::PedidoImpressao p) {
            return executor->enviar(std::move(p));
        };
        c.opcoes = [this](const QString& a, const QString& b, const QString& texto) {
            perguntas << a + QStringLiteral("|") + b + QStringLiteral("|") + texto;
            TFrmOpcoes dialogo(tela.get());
            dialogo.PreencherOpcoes(a, b, QString(), texto);
            // The click is queued to run once exec has started the dialog's loop, which then
            // returns the first button's choice.
            QTimer::singleShot(0, &dialogo, [&dialogo] {
                QTest::mouseClick(dialogo.findChild<QWidget*>(QStringLiteral("PnBtnUm")), Qt::LeftButton);
            });
            dialogo.exec();
            return dialogo.OpcaoEscolhida;
        };
        c.visualizar = [](const ResultadoImpressao&) {
        };
        tela = std::make_unique<autoprint::TFrmImpressaoAutomaticaDocumentos>(c);
        tela->resize(1100, 600);
    }
    void TearDown() override
    {
        // The screen goes first, since its context captures the executor.
        tela.reset();
        executor.reset();
        FaturaImpressoraTest::TearDown();
    }

    std::unique_ptr<ExecutorImpressao> executor;
    std::unique_ptr<autoprint::TFrmImpressaoAutomaticaDocumentos> tela;
    QStringList perguntas;
};

// Selecting all four rows and printing asks the invoice-model question and the charges question
// once each. All four rows then end printed, and six jobs arrive.
TEST_F(FrmDocumentosImpressoraTest, ThreeInvoicesAndASalePrintedFromTheScreenAskEachQuestionOnceAndLandAsPdfs)
{
    ASSERT_TRUE(cups);
    // Two of the invoices have charges: the question is still asked once.
    std::vector<qint64> linhas = {addNota(QStringLiteral("1201"), QStringLiteral("1"), url("nfe-1201.xml")),
                                  addNota(QStringLiteral("1202"), QStringLiteral("2"), url("nfe-1201.xml")),
                                  addNota(QStringLiteral("1203"), QStringLiteral("3"), url("nfe-1201.xml"))};
    addBoleto(1, QStringLiteral("1"), url("boleto-1201.pdf"));
    addPix(1, QStringLiteral("3"), url("pix-1201.pdf"));
    linhas.push_back(
        addFila(QStringLiteral("venda"), QStringLiteral("1001"), QString::fromStdString(venda().dump())));

    tela->OnEnter();
    ASSERT_EQ(tela->lista().linhas().size(), 4u);
    tela->DbGridDocumentos()->selectAll();
    tela->pnBtnImprimirClick();
    ASSERT_EQ(perguntas.size(), 2) << perguntas.join(" / ").toStdString();
    EXPECT_EQ(perguntas[0],
              QStringLiteral("DANFE A4|ETIQUETA POR VOLUME|Qual modelo de impressão deseja imprimir "
                             "para a nota fiscal?"));
    EXPECT_EQ(perguntas[1],
              QStringLiteral("SIM|NÃO|Deseja imprimir os boletos/pix cobrança das notas fiscais?"));

    // Printing runs on the executor, so events are served until the screen reports it has
    // finished.
    ASSERT_TRUE(serveEventsUntil([this] { return !tela->imprimindo(); }));
    for (const qint64 id : linhas)
        EXPECT_EQ(filaValor(id, "imp_status").toInt(), 3) << id;
    // The list was read again after the jobs ended.
    for (const auto& d : tela->lista().linhas())
        EXPECT_EQ(d.statusImpressao, QStringLiteral("IMPRESSO")) << d.numero.toStdString();

    // Three DANFEs, the sale, and the two charges.
    ASSERT_TRUE(cups->aguardarTrabalhos(6));
    // Exactly six are accepted: one boleto for invoice 1 and one PIX for invoice 3, with nothing
    // extra for 1202.
    EXPECT_EQ(cups->trabalhosAceitos(), 6);
    QStringList titulos;
    for (const QString& job : cups->trabalhos()) {
        const QString titulo = cups->titulo(job);
        titulos << titulo;
        const QString text = pdfText(job);
        if (titulo.startsWith(QStringLiteral("nota fiscal"))) {
            EXPECT_TRUE(text.contains(QStringLiteral("DANFE"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8("Mercearia São João Ltda"))) << text.toStdString();
        } else if (titulo == QStringLiteral("venda 1001")) {
            EXPECT_TRUE(text.contains(QStringLiteral("VENDA N. 1001"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Maria Souza"))) << text.toStdString();
        }
    }
    // Sorted so the comparison does not depend on job order.
    titulos.sort();
    EXPECT_EQ(titulos, QStringList({QStringLiteral("boleto-1201.pdf"), QStringLiteral("nota fiscal 1201"),
                                    QStringLiteral("nota fiscal 1202"), QStringLiteral("nota fiscal 1203"),
                                    QStringLiteral("pix-1201.pdf"), QStringLiteral("venda 1001")}))
        << titulos.join(" / ").toStdString();
}

} // namespace
} // namespace zk::test

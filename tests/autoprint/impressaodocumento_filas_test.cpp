// A print counts as printed only when the print system took its job: the
// private print system's queue "ZK_PDF" accepting jobs, refusing them
// (cupsreject), stopped (cupsdisable, which keeps what it accepts) and
// deleted, for a sale printed by the print executor (as the timer cycle and
// the documents screen print) and for an invoice's charge PDF.
#include "autoprint/executorimpressao.h"
#include "autoprint/pdfsfatura.h"
#include "fatura_fixture.h"
#include "impressora_fixture.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QStringList>
#include <ostream>

namespace zk::test {
namespace {

using autoprint::ExecutorImpressao;
using autoprint::ResultadoImpressao;
using autoprint::TModeloImpressao;
using DesfechoFila = ResultadoImpressao::Desfecho;

const char* const kRecusaFilaZkPdf = "A impressora ZK_PDF não está aceitando trabalhos";

struct FilaCase
{
    const char* name;
    void (*preparar)(PrivateCups&); // the queue's state before the print
    DesfechoFila desfecho;
    int impStatus;
    const char* erro; // the row's imp_erro; empty when printed
    int aceitos;      // jobs the print system took
    // What lets out a job the queue keeps; null when it keeps none.
    void (*liberar)(PrivateCups&);
};

void PrintTo(const FilaCase& c, std::ostream* os)
{
    *os << c.name << " (imp_status " << c.impStatus << ", \"" << c.erro << "\")";
}

const FilaCase kFilas[] = {
    {"Accepting", [](PrivateCups&) {}, DesfechoFila::Impresso, 3, "", 1, nullptr},
    {"NotAcceptingJobs", [](PrivateCups& c) { c.recusarTrabalhos(); }, DesfechoFila::Falhou, 2,
     kRecusaFilaZkPdf, 0, nullptr},
    {"StoppedKeepsTheJobUntilStarted", [](PrivateCups& c) { c.parar(); }, DesfechoFila::Impresso, 3, "", 1,
     [](PrivateCups& c) {
         c.iniciar();
     }},
    {"Deleted", [](PrivateCups& c) { c.remover(); }, DesfechoFila::Falhou, 2,
     "Impressora não encontrada: ZK_PDF", 0, nullptr},
};

class FilaImpressoraTest : public ImpressoraDbTest
{
protected:
    void SetUp() override
    {
        ImpressoraDbTest::SetUp();
        addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
        definirParametros({{"impressora_documentos_padrao", "ZK_PDF"}});
        venda1001 =
            addFila(QStringLiteral("venda"), QStringLiteral("1001"), QString::fromStdString(venda().dump()));
    }

    // The sale's job, done: the PDF the queue wrote holds the sale.
    void esperarAVendaImpressa()
    {
        ASSERT_TRUE(cups->aguardarTrabalhos(1)) << "no job reached the queue";
        const QString job = cups->trabalhos().first();
        EXPECT_EQ(cups->titulo(job), QStringLiteral("venda 1001"));
        EXPECT_TRUE(pdfText(job).contains(QStringLiteral("VENDA N. 1001"))) << pdfText(job).toStdString();
    }

    qint64 venda1001 = 0;
};

class FilaTable : public FilaImpressoraTest, public ::testing::WithParamInterface<FilaCase>
{
};

TEST_P(FilaTable, ASaleIsMarkedPrintedOnlyWhenThePrintSystemTookItsJob)
{
    ASSERT_TRUE(cups);
    const FilaCase& c = GetParam();
    c.preparar(*cups);
    ExecutorImpressao executor(ambiente());
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(venda1001, TModeloImpressao::miVenda));
    EXPECT_EQ(r.desfecho, c.desfecho) << r.mensagem.toStdString();
    EXPECT_EQ(r.mensagem, QString::fromUtf8(c.erro));
    EXPECT_EQ(filaValor(venda1001, "imp_status").toInt(), c.impStatus);
    EXPECT_EQ(filaValor(venda1001, "imp_erro").toString(), QString::fromUtf8(c.erro));
    EXPECT_EQ(cups->trabalhosAceitos(), c.aceitos);
    if (c.liberar) {
        EXPECT_TRUE(cups->trabalhos().isEmpty()) << "a stopped queue printed";
        c.liberar(*cups);
    }
    if (c.aceitos > 0)
        esperarAVendaImpressa();
}

INSTANTIATE_TEST_SUITE_P(FilaCups, FilaTable, ::testing::ValuesIn(kFilas), RowName{});

// The refused sale is not lost: once the queue accepts jobs again, the
// row's print (the documents screen's) prints it and marks it printed.
TEST_F(FilaImpressoraTest, ASaleItsQueueRefusedPrintsWhenPrintedAgainOnceTheQueueAcceptsJobs)
{
    ASSERT_TRUE(cups);
    cups->recusarTrabalhos();
    ExecutorImpressao executor(ambiente());
    ASSERT_EQ(executor.ImprimirDocumento(pedido(venda1001, TModeloImpressao::miVenda)).desfecho,
              DesfechoFila::Falhou);
    cups->aceitarTrabalhos();
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(venda1001, TModeloImpressao::miVenda));
    EXPECT_EQ(r.desfecho, DesfechoFila::Impresso) << r.mensagem.toStdString();
    EXPECT_EQ(filaValor(venda1001, "imp_status").toInt(), 3);
    esperarAVendaImpressa();
    EXPECT_EQ(cups->trabalhosAceitos(), 1);
}

struct CobrancaFilaCase
{
    const char* name;
    void (*preparar)(PrivateCups&);
    int aceitos;
    const char* aviso; // the toast's reason; empty when the charge printed
};

void PrintTo(const CobrancaFilaCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.aceitos << " job(s), \"" << c.aviso << "\")";
}

class CobrancaFilaTable : public FaturaImpressoraTest, public ::testing::WithParamInterface<CobrancaFilaCase>
{
};

TEST_P(CobrancaFilaTable, AChargeThePrintSystemRefusedIsAToastWithItsReasonNeverASilentLoss)
{
    ASSERT_TRUE(cups);
    const CobrancaFilaCase& c = GetParam();
    c.preparar(*cups);
    autoprint::ImprimirPdfsFatura({QStringLiteral(ZK_FAKECLOUD_SAMPLE_DIR "/files/boleto-1201.pdf")},
                                  QStringLiteral("ZK_PDF"), autoprint::LimitesFatura{});
    EXPECT_EQ(cups->trabalhosAceitos(), c.aceitos);
    const QStringList toasts = avisos();
    if (c.aceitos > 0) {
        EXPECT_TRUE(toasts.isEmpty()) << toasts.join(" | ").toStdString();
        ASSERT_TRUE(cups->aguardarTrabalhos(1));
        EXPECT_EQ(cups->titulo(cups->trabalhos().first()), QStringLiteral("boleto-1201.pdf"));
    } else {
        ASSERT_EQ(toasts.size(), 1) << toasts.join(" | ").toStdString();
        EXPECT_EQ(toasts[0].toStdString(), "Não foi possível abrir o PDF!\r\n\r\n" + std::string(c.aviso));
    }
}

const CobrancaFilaCase kCobrancasFila[] = {
    {"Accepting", [](PrivateCups&) {}, 1, ""},
    {"NotAcceptingJobs", [](PrivateCups& c) { c.recusarTrabalhos(); }, 0, kRecusaFilaZkPdf},
};
INSTANTIATE_TEST_SUITE_P(FilaCups, CobrancaFilaTable, ::testing::ValuesIn(kCobrancasFila), RowName{});

} // namespace
} // namespace zk::test

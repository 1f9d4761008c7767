// Printing onto a real print queue: a private cupsd whose queue "ZK_PDF"
// writes each job as a PDF file.
#include "autoprint/executorimpressao.h"
#include "core/base/clock.h"
#include "cups_fixture.h"
#include "documentos_fixture.h"
#include "report_test_support.h"

#include <QDir>
#include <QFile>

namespace zk::test {
namespace {

using autoprint::ExecutorImpressao;
using autoprint::ResultadoImpressao;
using autoprint::TModeloImpressao;
using Desfecho = ResultadoImpressao::Desfecho;

class ImpressoraTest : public AutoprintDbTest
{
protected:
    void SetUp() override
    {
        AutoprintDbTest::SetUp();
        try {
            cups = std::make_unique<PrivateCups>();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override
    {
        cups.reset();
        AutoprintDbTest::TearDown();
    }
    std::unique_ptr<PrivateCups> cups;
};

TEST_F(ImpressoraTest, ASalePrintsOnItsKindsPrinterAndItsRowIsMarkedPrinted)
{
    ASSERT_TRUE(cups);
    addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
    // The setting matches the installed queue ignoring case.
    definirParametros({{"impressora_documentos_padrao", "zk_pdf"}});
    const qint64 id =
        addFila(QStringLiteral("venda"), QStringLiteral("1001"), QString::fromStdString(venda().dump()));
    ScopedClock clock(QDateTime(QDate(2026, 1, 4), QTime(9, 30, 0)));
    ExecutorImpressao executor(ambiente());
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(id, TModeloImpressao::miVenda));
    ASSERT_EQ(r.desfecho, Desfecho::Impresso) << r.mensagem.toStdString();
    EXPECT_EQ(filaValor(id, "imp_status").toInt(), 3);
    EXPECT_EQ(filaValor(id, "imp_data_hora").toString(), QStringLiteral("2026-01-04 09:30:00"));

    ASSERT_TRUE(cups->aguardarTrabalhos(1)) << "no job reached the queue";
    const QString job = cups->trabalhos().first();
    EXPECT_EQ(cups->titulo(job), QStringLiteral("venda 1001"));
    const QString text = pdfText(job);
    for (const char* esperado : {"VENDA N. 1001", "Maria Souza", "Cafe Torrado 500g", "TOTAL R$ 1.234,50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(esperado))) << esperado << "\n" << text.toStdString();
}

TEST_F(ImpressoraTest, AnUnknownPrinterIsAFailureAndNothingReachesAnyQueue)
{
    ASSERT_TRUE(cups);
    addModelo(1, QVariant(), QStringLiteral("VENDA_AUTOMATICA"), modeloVenda());
    definirParametros({{"impressora_documentos_padrao", "ZK PDF Não Instalada"}});
    const qint64 id =
        addFila(QStringLiteral("venda"), QStringLiteral("1001"), QString::fromStdString(venda().dump()));
    ExecutorImpressao executor(ambiente());
    const ResultadoImpressao r = executor.ImprimirDocumento(pedido(id, TModeloImpressao::miVenda));
    EXPECT_EQ(r.desfecho, Desfecho::Falhou);
    EXPECT_EQ(filaValor(id, "imp_status").toInt(), 2);
    EXPECT_FALSE(filaValor(id, "imp_erro").toString().isEmpty());
    EXPECT_FALSE(cups->aguardarTrabalhos(1, 1500));
}

TEST_F(ImpressoraTest, VolumeLabelsPrintOnePerVolume)
{
    ASSERT_TRUE(cups);
    QDir().mkpath(arquivo(QStringLiteral("rel")));
    QFile::copy(QStringLiteral(":/report/etiqueta_volume.fr3"), arquivo(QStringLiteral("rel/volume.fr3")));
    addModelo(1, QVariant(), QStringLiteral("NFE_ETIQUETA_VOLUME"),
              arquivo(QStringLiteral("rel/volume.fr3")));
    definirParametros({{"impressora_documentos_etiqueta", "ZK_PDF"}});
    const qint64 id =
        addFila(QStringLiteral("nota fiscal"), QStringLiteral("345"),
                QStringLiteral(R"({"nof_numero": 345, "nof_serie": 1, "nof_dest_razao_social": "Cliente SA",
                                  "volume": {"nfv_quantidade": 3, "nfv_especie": "caixa"}})"));
    ExecutorImpressao executor(ambiente());
    ASSERT_EQ(executor.ImprimirDocumento(pedido(id, TModeloImpressao::miNfeEtiquetaVolume)).desfecho,
              Desfecho::Impresso);
    ASSERT_TRUE(cups->aguardarTrabalhos(1));
    const QString job = cups->trabalhos().first();
    EXPECT_EQ(pdfPageCount(job), 3);
    EXPECT_TRUE(pdfText(job).contains(QStringLiteral("3 de 3 CAIXA")));
}

} // namespace
} // namespace zk::test

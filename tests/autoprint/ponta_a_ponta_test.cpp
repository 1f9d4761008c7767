// The automatic printing end to end: the program's objects signed in against
// the fake service in this process, the module's timer ticking every 2 s,
// and the documents printed on the private queue "ZK_PDF" and read back.
#include "core/store/datamodule.h"
#include "report_test_support.h"
#include "temporizador_fixture.h"

namespace zk::test {
namespace {

using namespace autoprint;

using PontaAPontaTest = TemporizadorFixture;

TEST_F(PontaAPontaTest, ASaleAddedOnceTheSearchIsOnPrintsAtTheNextCycleAndANewVersionPrintsAgain)
{
    ASSERT_TRUE(cenario);
    TDmImpressaoAutomatica& modulo = cenario->modulo();
    modulo.AtivarDesativarBuscaDocumentos(true);
    ASSERT_EQ(modulo.ImpressaoAutomaticaStatus(), TStatusImpressaoAutomatica::siaAtivada);
    ASSERT_EQ(modulo.timer().interval(), 2000);

    cenario->cloud().addRecord("venda", CenarioImpressao::venda(501, 1, 0, QStringLiteral("Maria Souza")));
    ASSERT_TRUE(aguardarCiclos(1));
    ASSERT_EQ(ciclos[0].linhas.size(), 1u) << ciclos[0].sincronizacao.reason.toStdString();
    EXPECT_EQ(ciclos[0].linhas[0].resultado.desfecho, ResultadoImpressao::Desfecho::Impresso)
        << ciclos[0].linhas[0].resultado.mensagem.toStdString();
    ASSERT_TRUE(cenario->cups().aguardarTrabalhos(1));
    const QString text = pdfText(cenario->cups().trabalhos().first());
    for (const char* esperado : {"VENDA N. 501", "Maria Souza", "Arroz Tipo 1 5kg", "TOTAL R$ 36,39"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(esperado))) << esperado << "\n" << text.toStdString();

    // The next cycle finds nothing new.
    ASSERT_TRUE(aguardarCiclos(2));
    EXPECT_TRUE(ciclos[1].linhas.empty());

    // A new version of the same sale prints again.
    cenario->cloud().addRecord("venda",
                               CenarioImpressao::venda(501, 2, 0, QStringLiteral("Maria Souza Lima")));
    ASSERT_TRUE(aguardarCiclos(3));
    ASSERT_EQ(ciclos[2].linhas.size(), 1u);
    ASSERT_TRUE(cenario->cups().aguardarTrabalhos(2));
    EXPECT_TRUE(pdfText(cenario->cups().trabalhos().at(1)).contains(QStringLiteral("Maria Souza Lima")));
    EXPECT_EQ(cenario->cups().trabalhos().size(), 2);
    EXPECT_EQ(cenario->runtime()
                  .Dm()
                  .Conexao()
                  .scalar(QStringLiteral("select count(*) from fila_impressao where imp_status = 3"))
                  .toInt(),
              2);
}

} // namespace
} // namespace zk::test

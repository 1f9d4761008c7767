// The documents screen while the timer prints: a row listed as pending shows
// its new print state and time as soon as the cycle has printed it, with no
// action of the user. The program's objects against the fake service, the
// module's timer, the print executor and the private print queue.
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "core/store/datamodule.h"
#include "temporizador_fixture.h"

#include <QTableView>

namespace zk::test {
namespace {

using namespace autoprint;

class FrmDocumentosEstadoTest : public TemporizadorFixture
{
protected:
    void SetUp() override
    {
        TemporizadorFixture::SetUp();
        if (!cenario)
            return;
        ContextoDocumentos c;
        c.db = &cenario->runtime().Dm().Conexao();
        c.empresa = [] {
            return qint64(10);
        };
        ExecutorImpressao* executor = &cenario->executor();
        c.enviar = [executor](PedidoImpressao p) {
            return executor->enviar(std::move(p));
        };
        c.opcoes = [](const QString&, const QString&, const QString&) {
            return 0;
        };
        c.avisos = &executor->avisos();
        tela = std::make_unique<TFrmImpressaoAutomaticaDocumentos>(c);
        tela->resize(1100, 600);
    }
    void TearDown() override
    {
        tela.reset();
        TemporizadorFixture::TearDown();
    }
    QString celula(int linha, int coluna) const
    {
        const QAbstractItemModel* m = tela->DbGridDocumentos()->model();
        return m->data(m->index(linha, coluna)).toString();
    }

    std::unique_ptr<TFrmImpressaoAutomaticaDocumentos> tela;
};

TEST_F(FrmDocumentosEstadoTest, ARowPrintedByTheTimerShowsPrintedWithItsTimeWithNoUserAction)
{
    ASSERT_TRUE(cenario);
    cenario->cloud().addRecord("venda", CenarioImpressao::venda(501, 1, 0, QStringLiteral("Maria Souza")));
    ASSERT_TRUE(cenario->ciclo().Sincronizar().complete);
    tela->OnEnter();
    ASSERT_EQ(tela->lista().linhas().size(), 1u);
    EXPECT_EQ(celula(0, 0), QStringLiteral("PENDENTE"));
    EXPECT_EQ(celula(0, 1), QString());

    // The search on: the timer's next cycle prints the sale.
    cenario->modulo().AtivarDesativarBuscaDocumentos(true);
    ASSERT_TRUE(aguardarCiclos(1));
    ASSERT_EQ(ciclos[0].linhas.size(), 1u) << ciclos[0].erro.toStdString();
    ASSERT_EQ(ciclos[0].linhas[0].resultado.desfecho, ResultadoImpressao::Desfecho::Impresso)
        << ciclos[0].linhas[0].resultado.mensagem.toStdString();
    ASSERT_TRUE(cenario->cups().aguardarTrabalhos(1));

    // Nothing is asked of the screen: the row reads as printed, with the
    // time the print was written.
    EXPECT_TRUE(aguardar([&] { return celula(0, 0) == QLatin1String("IMPRESSO"); }))
        << celula(0, 0).toStdString();
    EXPECT_EQ(celula(0, 1), QStringLiteral("04/01/2026 09:00:00"));
    EXPECT_EQ(tela->lista().linhas().size(), 1u);
}

} // namespace
} // namespace zk::test

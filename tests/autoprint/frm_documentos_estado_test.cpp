// The documents screen while the timer prints: a row listed as pending shows
// its new print state and time as soon as the cycle has printed it, with no
// action of the user. The program's objects against the fake service, the
// module's timer, the print executor and the private print queue.
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "autoprint/temporizadorimpressao.h"
#include "cenario_impressao.h"
#include "core/store/datamodule.h"
#include "support/recording_screen_services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

using namespace autoprint;

class FrmDocumentosEstadoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        try {
            cenario = std::make_unique<CenarioImpressao>(2);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        temporizador = std::make_unique<TemporizadorImpressao>(cenario->modulo(), cenario->ciclo());
        QObject::connect(temporizador.get(), &TemporizadorImpressao::cicloConcluido,
                         [this](const ResultadoCiclo& r) { ciclos.push_back(r); });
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
        temporizador.reset();
        cenario.reset();
    }
    // Serves the event loop until the predicate holds; false after timeoutMs.
    static bool aguardar(const std::function<bool()>& pronto, int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!pronto() && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return pronto();
    }
    QString celula(int linha, int coluna) const
    {
        const QAbstractItemModel* m = tela->DbGridDocumentos()->model();
        return m->data(m->index(linha, coluna)).toString();
    }

    RecordingScreenServices screens;
    std::unique_ptr<CenarioImpressao> cenario;
    std::unique_ptr<TemporizadorImpressao> temporizador;
    std::unique_ptr<TFrmImpressaoAutomaticaDocumentos> tela;
    std::vector<ResultadoCiclo> ciclos;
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
    ASSERT_TRUE(aguardar([&] { return !ciclos.empty(); }));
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

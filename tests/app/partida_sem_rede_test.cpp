// A start while the network is not up yet, as a shop's computer starting the
// program at boot meets it: no box waits for a click; the main window opens
// on the company's first screen with the document search on, a toast says
// that the service cannot be reached; and a sale made while the program runs
// is printed once the network is back and it is fetched, whether the timer's
// cycle fetches it or the start's own first synchronization, held until the
// network came back, does.
#include "autoprint/dmimpressaoautomatica.h"
#include "autoprint/temporizadorimpressao.h"
#include "cenario_impressao.h"
#include "core/base/clock.h"
#include "core/session/memorysecretstore.h"
#include "programa_montado.h"
#include "report_test_support.h"
#include "shell/frm_background.h"
#include "shell/frm_mensagem_aviso.h"
#include "shell/routes.h"
#include "support/dialogos_nao.h"
#include "support/named_rows.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>

namespace zk::test {
namespace {

using namespace autoprint;

enum class Rede
{
    ForaNaPartida,             // the service cannot be reached until the window is open
    VoltaDuranteASincronizacao // the start's first synchronization waits for it
};

struct CasoPartidaSemRede
{
    std::string name;
    Rede rede;
};
void PrintTo(const CasoPartidaSemRede& c, std::ostream* os)
{
    *os << c.name;
}

class PartidaSemRedeTable : public ::testing::TestWithParam<CasoPartidaSemRede>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        try {
            cenario = std::make_unique<CenarioImpressao>(2, CenarioImpressao::Montagem::SoServicos);
            // A first run signs in and synchronizes; the next start is the one
            // the network is missing for.
            programa = montarPrograma(*cenario, config.path(), dialogos,
                                      std::make_unique<SegredosDoDispositivo>(segredos));
            ASSERT_TRUE(encerrarPrograma(programa));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        // Any box the program shows is recorded and closed, so that a box the
        // start waits on fails the test instead of holding it.
        QObject::connect(&caixas_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caixasMostradas << box->windowTitle() + QLatin1Char('|') + box->text();
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            }
        });
        caixas_.start(20);
    }
    void TearDown() override
    {
        caixas_.stop();
        if (programa)
            encerrarPrograma(programa);
        cenario.reset();
        limparAmbientePrograma();
    }

    bool primeiraTelaAberta() const
    {
        const IRouteObject ativa = programa->Janela().Route().ActiveFrame();
        return ativa && ativa->getRoute() != QLatin1String(routes::SPLASH) &&
               !programa->Janela().Route().SwitchPending();
    }
    QVariant estadoDaVenda(int numero) const
    {
        return programa->runtime().Dm().Conexao().scalar(
            QStringLiteral("select imp_status from fila_impressao where doc_numero = :n"),
            {{QStringLiteral(":n"), QString::number(numero)}});
    }

    QTemporaryDir config;
    MemorySecretStore segredos;
    DialogosNao dialogos;
    std::unique_ptr<CenarioImpressao> cenario;
    std::unique_ptr<Programa> programa;
    QStringList caixasMostradas;
    int ciclosConcluidos = 0;

private:
    QTimer caixas_;
};

TEST_P(PartidaSemRedeTable, OpensWithoutABoxAndPrintsTheSaleMadeMeanwhileOnceItIsFetched)
{
    ASSERT_NE(cenario, nullptr);
    const CasoPartidaSemRede& c = GetParam();
    fake::FakeCloud& cloud = cenario->cloud();
    const int porta = cloud.port();
    if (c.rede == Rede::ForaNaPartida)
        cloud.stop();
    else
        cloud.addFault("UltimaAlteracao/Consultar", fake::Fault::stall());

    programa = partirPrograma(dialogos, std::make_unique<SegredosDoDispositivo>(segredos));
    QObject::connect(&programa->temporizador(), &TemporizadorImpressao::cicloConcluido,
                     [this](const ResultadoCiclo&) { ++ciclosConcluidos; });
    TFrmBackGround& janela = programa->Janela();

    if (c.rede == Rede::ForaNaPartida) {
        ASSERT_TRUE(aguardar([this] { return primeiraTelaAberta(); }))
            << caixasMostradas.join('\n').toStdString();
        EXPECT_EQ(janela.MensagemAviso()->Mensagem(), QString::fromUtf8(sync::TSincronizador::kSemConexao));
    } else {
        ASSERT_TRUE(aguardar([&cloud] { return cloud.stalledRequests() >= 1; }));
    }

    // A web sale made while the program runs, a little after its start; the
    // network comes back later still.
    cloud.addRecord("venda", CenarioImpressao::venda(601, 0, 30, QStringLiteral("Joana Prado")));
    Clock::advance(std::chrono::minutes(1));
    if (c.rede == Rede::ForaNaPartida) {
        cloud.start(porta);
    } else {
        cloud.releaseStalls();
        ASSERT_TRUE(aguardar([this] { return primeiraTelaAberta(); }));
    }

    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(programa->modulo().BuscaDocumentosStatus(), TStatusBuscaDocumentos::sbdAtivada);
    EXPECT_EQ(programa->modulo().ImpressaoAutomaticaStatus(), TStatusImpressaoAutomatica::siaAtivada);

    // Fetched (by the start's synchronization or a cycle), then a whole cycle
    // ends: that cycle's pass had the sale to print.
    ASSERT_TRUE(aguardar([this] { return estadoDaVenda(601).isValid(); }));
    const int ciclosAntes = ciclosConcluidos;
    ASSERT_TRUE(aguardar([&] { return ciclosConcluidos > ciclosAntes; }));
    ASSERT_EQ(estadoDaVenda(601).toInt(), 3) << "the sale stayed pending";
    ASSERT_TRUE(cenario->cups().aguardarTrabalhos(1));
    const QString texto = pdfText(cenario->cups().trabalhos().first());
    EXPECT_TRUE(texto.contains(QStringLiteral("VENDA N. 601"))) << texto.toStdString();

    EXPECT_TRUE(caixasMostradas.isEmpty()) << caixasMostradas.join('\n').toStdString();
}

const CasoPartidaSemRede kPartidasSemRede[] = {
    {"ServiceUnreachableUntilTheWindowIsOpen", Rede::ForaNaPartida},
    {"ServiceBackWhileTheStartsSynchronizationWaits", Rede::VoltaDuranteASincronizacao},
};
INSTANTIATE_TEST_SUITE_P(Programa, PartidaSemRedeTable, ::testing::ValuesIn(kPartidasSemRede), RowName{});

} // namespace
} // namespace zk::test

// The close question after a restart: the program started again over a data
// root with the signed-in user opens the company by itself (on the first-use
// screen, as a shop that never finished it sees at every start), and on the
// screens the side menu leads to the question comes, also right after a
// second start brought the window forward, and also when the close is
// handled in the same turn as the menu's click.
#include "core/session/memorysecretstore.h"
#include "programa_fixture.h"
#include "programa_montado.h"
#include "shell/frm_background.h"
#include "shell/routes.h"
#include "support/named_rows.h"

#include <ostream>
#include <string>

namespace zk::test {
namespace {

struct CasoFecharReinicio
{
    std::string name;
    void (*entrada)(TFrmBackGround& janela); // the side menu's entry clicked
    const char* rota;                        // the screen it leads to
    bool segundaPartida;                     // a second start came meanwhile
    bool mesmaVolta;                         // closed before the switch ran
};
void PrintTo(const CasoFecharReinicio& c, std::ostream* os)
{
    *os << c.name;
}

void etiquetas(TFrmBackGround& janela)
{
    janela.pnBtnEtiquetasClick();
}
void impressoes(TFrmBackGround& janela)
{
    janela.pnBtnImpressaoAutoClick();
}

class FecharAposReinicio : public ::testing::TestWithParam<CasoFecharReinicio>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        try {
            cenario = std::make_unique<CenarioImpressao>(2, CenarioImpressao::Montagem::SoServicos);
            programa = montarPrograma(*cenario, config.path(), dialogos,
                                      std::make_unique<SegredosDoDispositivo>(segredos));
            ASSERT_TRUE(encerrarPrograma(programa));
            programa = reabrirPrograma(dialogos, std::make_unique<SegredosDoDispositivo>(segredos));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override
    {
        if (programa)
            encerrarPrograma(programa);
        cenario.reset();
        limparAmbientePrograma();
    }
    QString rotaAtiva() const
    {
        const IRouteObject ativa = programa->Janela().Route().ActiveFrame();
        return ativa ? ativa->getRoute() : QString();
    }

    QTemporaryDir config;
    MemorySecretStore segredos;
    DialogosNao dialogos;
    std::unique_ptr<CenarioImpressao> cenario;
    std::unique_ptr<Programa> programa;
};

TEST_P(FecharAposReinicio, AsksOnTheScreenTheMenuLedTo)
{
    ASSERT_TRUE(programa);
    const CasoFecharReinicio& c = GetParam();
    TFrmBackGround& janela = programa->Janela();
    // The stored user's company opened with no sign-in.
    EXPECT_EQ(rotaAtiva(), QLatin1String(routes::INICIO));
    ASSERT_TRUE(dialogos.perguntas.isEmpty());

    c.entrada(janela);
    if (!c.mesmaVolta) {
        ASSERT_TRUE(aguardar([&] { return rotaAtiva() == QLatin1String(c.rota); }))
            << rotaAtiva().toStdString();
    }
    if (c.segundaPartida)
        janela.AtivarInstancia();
    EXPECT_FALSE(janela.close());
    EXPECT_EQ(dialogos.perguntas, QStringList{QStringLiteral("Atenção")});
}

const CasoFecharReinicio kFecharReinicio[] = {
    {"Etiquetas", etiquetas, routes::TIPOIMPRESSAO, false, false},
    {"Impressoes", impressoes, routes::IMPRESSAOAUTOMATICADOCUMENTOS, false, false},
    {"EtiquetasAfterASecondStart", etiquetas, routes::TIPOIMPRESSAO, true, false},
    {"ImpressoesAfterASecondStart", impressoes, routes::IMPRESSAOAUTOMATICADOCUMENTOS, true, false},
    {"EtiquetasClosedInTheClicksTurn", etiquetas, routes::TIPOIMPRESSAO, false, true},
    {"ImpressoesClosedInTheClicksTurn", impressoes, routes::IMPRESSAOAUTOMATICADOCUMENTOS, true, true},
};
INSTANTIATE_TEST_SUITE_P(Programa, FecharAposReinicio, ::testing::ValuesIn(kFecharReinicio), RowName{});

} // namespace
} // namespace zk::test

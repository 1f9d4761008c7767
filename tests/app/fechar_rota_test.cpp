// The close question in the assembled program follows the screen shown,
// whichever way the user came to it: through the first-use screen
// ("Bem-vindo" → "Continuar") or through the side menu, with the automatic
// printing running.
#include "labels/frm_tipo_impressao.h"
#include "programa_fixture.h"
#include "shell/frm_background.h"
#include "shell/frm_inicio.h"
#include "shell/routes.h"
#include "support/named_rows.h"

#include <ostream>

namespace zk::test {
namespace {

enum class Caminho
{
    PrimeiroUso, // the company's first screen is the first-use one
    Menu,        // the side menu's "Etiquetas"
};

struct CasoFechar
{
    std::string name;
    Caminho caminho;
    const char* rota; // the label wizard's screen the close is asked on
};
void PrintTo(const CasoFechar& c, std::ostream* os)
{
    *os << c.name;
}

class FecharPorCaminho : public ProgramaTest, public ::testing::WithParamInterface<CasoFechar>
{
protected:
    bool ativa(const char* rota) { return rotaAtiva() == QLatin1String(rota); }
    bool chegar(const char* rota)
    {
        return aguardar([this, rota] { return ativa(rota); });
    }
};

TEST_P(FecharPorCaminho, AsksBeforeClosingOnTheLabelWizard)
{
    ASSERT_TRUE(programa);
    const CasoFechar& c = GetParam();
    TFrmBackGround& janela = programa->Janela();
    if (c.caminho == Caminho::PrimeiroUso) {
        auto* inicio = abrir<TFrmInicio>(routes::INICIO);
        ASSERT_NE(inicio, nullptr);
        inicio->PnBtnConfirmarClick(); // "Etiquetas" is chosen at start
    } else {
        janela.pnBtnEtiquetasClick();
    }
    ASSERT_TRUE(chegar(routes::TIPOIMPRESSAO)) << rotaAtiva().toStdString();
    if (QLatin1String(c.rota) == QLatin1String(routes::MODELOETIQUETA)) {
        auto* tipo = qobject_cast<labels::TFrmTipoImpressao*>(janela.Route().ActiveFrame()->getReference());
        ASSERT_NE(tipo, nullptr);
        tipo->pnBtnConfirmarClick();
        ASSERT_TRUE(chegar(routes::MODELOETIQUETA)) << rotaAtiva().toStdString();
    }

    janela.close();
    EXPECT_EQ(dialogos.perguntas, QStringList{QStringLiteral("Atenção")});
}

const CasoFechar kFechar[] = {
    {"FirstUseThenPaperType", Caminho::PrimeiroUso, routes::TIPOIMPRESSAO},
    {"FirstUseThenLabelModel", Caminho::PrimeiroUso, routes::MODELOETIQUETA},
    {"MenuThenPaperType", Caminho::Menu, routes::TIPOIMPRESSAO},
    {"MenuThenLabelModel", Caminho::Menu, routes::MODELOETIQUETA},
};
INSTANTIATE_TEST_SUITE_P(Programa, FecharPorCaminho, ::testing::ValuesIn(kFechar), RowName{});

} // namespace
} // namespace zk::test

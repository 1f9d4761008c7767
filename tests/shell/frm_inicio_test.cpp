/*
 * Tests the first-use screen, where the user picks labels or automatic printing as the starting
 * point. SetUp builds TFrmInicio with a context whose definirParametro writes into `parametros`.
 * The screen's calls to window services are read back from `servicos` by name. The tests cover the
 * default choice, the menu and bar on enter and exit, what Continue records and opens, the warning
 * when nothing is chosen, and centring of the panel.
 */
#include "shell/clickable_panel.h"
#include "shell/frm_inicio.h"
#include "support/recording_screen_services.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace zk {
namespace {

class FrmInicioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ContextoInicio contexto;
        // Records each parameter the screen saves, keyed by path, so a later write to the same
        // path replaces the earlier one.
        contexto.definirParametro = [this](const QString& caminho, const QString& valor) {
            parametros[caminho] = valor;
        };
        tela = std::make_unique<TFrmInicio>(nullptr, std::move(contexto));
        tela->resize(1000, 700);
        tela->show();
    }
    // The screens opened, as "route|params".
    QStringList abertas() const
    {
        QStringList out;
        // Each "AbrirRota" call becomes its arguments joined with '|', which gives route then
        // params.
        for (const auto& c : servicos.callsOf(QStringLiteral("AbrirRota")))
            out << c.args.join(QLatin1Char('|'));
        return out;
    }
    QRadioButton* radio(const char* nome)
    {
        return tela->findChild<QRadioButton*>(QString::fromLatin1(nome));
    }

    test::RecordingScreenServices servicos;
    std::map<QString, QString> parametros;
    std::unique_ptr<TFrmInicio> tela;
};

// Labels start checked. Clicking either option unchecks the other.
TEST_F(FrmInicioTest, LabelsAreChosenAtFirstAndTheOptionsExcludeEachOther)
{
    EXPECT_TRUE(radio("RbEtiquetas")->isChecked());
    radio("RbImpressaoAutomatica")->click();
    EXPECT_FALSE(radio("RbEtiquetas")->isChecked());
    radio("RbEtiquetas")->click();
    EXPECT_FALSE(radio("RbImpressaoAutomatica")->isChecked());
}

TEST_F(FrmInicioTest, EnterHidesMenuAndBarAndExitShowsThemAgain)
{
    tela->OnEnter();
    EXPECT_EQ(servicos.callsOf(QStringLiteral("OcultarMenuLateral")).size(), 1u);
    EXPECT_TRUE(servicos.callsOf(QStringLiteral("ExibirMenuLateral")).empty());
    // The last ControleBarra call is the one in force. It is "false" after enter and "true" after
    // exit.
    EXPECT_EQ(servicos.callsOf(QStringLiteral("ControleBarra")).back().args.value(0),
              QStringLiteral("false"));
    tela->OnExit();
    EXPECT_EQ(servicos.callsOf(QStringLiteral("ExibirMenuLateral")).size(), 1u);
    EXPECT_EQ(servicos.callsOf(QStringLiteral("ControleBarra")).back().args.value(0), QStringLiteral("true"));
}

struct EscolhaCase
{
    const char* radio;
    const char* telaAbertura;
    const char* rota;
    // The params string is compared textually, so key order and spacing must match exactly.
    const char* params; // compact JSON, "<none>" for none
};

TEST_F(FrmInicioTest, ContinueRecordsTheChoiceAndOpensItsScreen)
{
    const EscolhaCase cases[] = {
        {"RbEtiquetas", "etiqueta", "ROUTE/TIPOIMPRESSAO", "<none>"},
        {"RbImpressaoAutomatica", "impressao", "ROUTE/IMPRESSAOAUTOMATICACONFIGURACAO",
         R"({"primeira_config":"S"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        // Both maps are cleared for each case, so each case sees only its own saved parameters and
        // opened routes.
        parametros.clear();
        servicos.clear();
        radio(c.radio)->click();
        // Emits the panel's clicked signal directly instead of sending a mouse click.
        tela->findChild<ClickablePanel*>(QStringLiteral("PnBtnConfirmar"))->clicked();
        EXPECT_EQ(parametros[QStringLiteral("primeira_abertura")], QStringLiteral("N"));
        EXPECT_EQ(parametros[QStringLiteral("tela_abertura")], QString::fromLatin1(c.telaAbertura));
        // Exactly one screen is opened per Continue: TIPOIMPRESSAO with no params for labels, or
        // the configuration route with primeira_config "S" for automatic printing.
        EXPECT_EQ(abertas(), QStringList{QString::fromLatin1(c.rota) + QLatin1Char('|') +
                                         QString::fromLatin1(c.params)});
    }
}

TEST_F(FrmInicioTest, ContinueWithNeitherChosenWarnsAndChangesNothing)
{
    // Qt will not uncheck the only checked radio in an exclusive set. Auto-exclusivity and the
    // group's exclusivity are both turned off so that neither option is checked.
    radio("RbEtiquetas")->setAutoExclusive(false);
    radio("RbEtiquetas")->setChecked(false);
    auto* grupo = radio("RbEtiquetas")->group();
    grupo->setExclusive(false);
    radio("RbEtiquetas")->setChecked(false);
    // Calls the click handler directly, because the panel is left alone in this case.
    tela->PnBtnConfirmarClick();
    EXPECT_TRUE(parametros.empty());
    EXPECT_TRUE(abertas().isEmpty());
    const auto toasts = servicos.callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1u);
    // The toast's arguments are text, kind, position and 5, joined with '|'.
    EXPECT_EQ(toasts[0].args.join(QLatin1Char('|')),
              QStringLiteral("Informe por onde deseja começar!|aviso|TopCentro|5"));
}

TEST_F(FrmInicioTest, SelectionPanelStaysCentred)
{
    auto* painel = tela->findChild<QFrame*>(QStringLiteral("PnSelecaoUso"));
    tela->resize(1200, 900);
    QCoreApplication::processEvents();
    const QWidget* area = painel->parentWidget();
    // The panel's centre must be within one pixel of its parent's centre after the resize and one
    // round of events.
    EXPECT_NEAR(painel->geometry().center().x(), area->width() / 2, 1);
    EXPECT_NEAR(painel->geometry().center().y(), area->height() / 2, 1);
}

} // namespace
} // namespace zk

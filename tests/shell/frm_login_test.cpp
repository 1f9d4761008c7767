/*
 * Tests the sign-in screen TFrmLogin with a scripted sign-in. The context's entrar records each
 * email and password under a mutex, throws when `lancar` is set, and otherwise returns `resposta`.
 * primeiraSincronizacao bumps an atomic counter, so both callbacks may run off the GUI thread.
 * Tests type into the fields, start the sign-in by click or Enter, and wait until Entrando() is
 * false. They then check the requests, the synchronizations and the toasts and overlay recorded by
 * `tela_servicos`.
 */
#include "core/base/mythread.h"
#include "shell/clickable_panel.h"
#include "shell/frm_login.h"
#include "support/event_wait.h"
#include "support/named_rows.h"
#include "support/recording_screen_services.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zk {
namespace {

// A sign-in screen whose sign-in is scripted: it records what it was given
// and answers with the row's outcome.
class FrmLoginTest : public ::testing::Test
{
protected:
    // Each test starts on a screen that is shown and entered, as the router would do.
    void SetUp() override { abrir(); }

    void abrir()
    {
        ContextoLogin contexto;
        contexto.entrar = [this](const QString& email, const QString& senha) {
            std::lock_guard lock(mutex);
            pedidos.push_back({email, senha});
            // The request is recorded before the throw, so the failing case still counts one
            // request.
            if (lancar)
                throw std::runtime_error("disco cheio");
            return resposta;
        };
        // Counts one synchronization per call. The tests expect a call only after a sign-in that
        // returns Ok and does not throw.
        contexto.primeiraSincronizacao = [this] {
            ++sincronizacoes;
        };
        tela = std::make_unique<TFrmLogin>(nullptr, std::move(contexto));
        tela->resize(900, 600);
        tela->show();
        tela->OnEnter();
    }

    QLineEdit* campo(const char* nome) { return tela->findChild<QLineEdit*>(QString::fromLatin1(nome)); }
    void digitar(const QString& email, const QString& senha)
    {
        campo("EdtEmail")->setText(email);
        campo("EdtSenha")->setText(senha);
    }
    void esperarFim()
    {
        // Waits up to kEventWaitMs for the sign-in to finish, and fails the test if it never does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tela->Entrando(); }, test::kEventWaitMs));
    }
    QStringList toasts() const
    {
        QStringList out;
        for (const auto& c : tela_servicos.callsOf(QStringLiteral("ExibirMensagemAviso")))
            out << c.args.join(QLatin1Char('|'));
        return out;
    }

    test::RecordingScreenServices tela_servicos;
    std::mutex mutex;
    std::vector<std::pair<QString, QString>> pedidos;
    ResultadoLogin resposta;
    bool lancar = false;
    std::atomic<int> sincronizacoes{0};
    std::unique_ptr<TFrmLogin> tela;
};

TEST_F(FrmLoginTest, EnteringHidesMenuAndBarMasksThePasswordAndFocusesTheEmail)
{
    EXPECT_EQ(tela_servicos.callsOf(QStringLiteral("OcultarMenuLateral")).size(), 1u);
    EXPECT_TRUE(tela_servicos.callsOf(QStringLiteral("ExibirMenuLateral")).empty());
    const auto barra = tela_servicos.callsOf(QStringLiteral("ControleBarra"));
    ASSERT_FALSE(barra.empty());
    EXPECT_EQ(barra.back().args.value(0), QStringLiteral("false"));
    EXPECT_EQ(campo("EdtSenha")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(campo("EdtEmail")->placeholderText(), QStringLiteral("Informe seu email..."));
    EXPECT_EQ(campo("EdtSenha")->placeholderText(), QStringLiteral("Informe sua senha..."));
    // Focus is checked only when the window really became active. Without activation, Qt gives no
    // widget focus.
    if (tela->isActiveWindow()) {
        EXPECT_TRUE(campo("EdtEmail")->hasFocus());
    }
}

TEST_F(FrmLoginTest, ShowPasswordTogglesTheMaskAndTwiceLeavesItMasked)
{
    auto* cb = tela->findChild<QCheckBox*>(QStringLiteral("CbMostrarSenha"));
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->text(), QStringLiteral("Mostrar senha"));
    cb->click();
    EXPECT_EQ(campo("EdtSenha")->echoMode(), QLineEdit::Normal);
    cb->click();
    EXPECT_EQ(campo("EdtSenha")->echoMode(), QLineEdit::Password);
    cb->click();
    // The box is ticked before entering again, so the check shows that entering unticks it and
    // masks the password again.
    tela->OnEnter(); // opening the screen again masks it and unticks the box
    EXPECT_FALSE(cb->isChecked());
    EXPECT_EQ(campo("EdtSenha")->echoMode(), QLineEdit::Password);
}

TEST_F(FrmLoginTest, EnterInTheEmailMovesToThePasswordAndEnterThereSignsIn)
{
    tela->activateWindow();
    campo("EdtEmail")->setFocus();
    digitar(QStringLiteral("ana@loja.com"), QStringLiteral("segredo"));
    QTest::keyClick(campo("EdtEmail"), Qt::Key_Return);
    // Focus is compared only when some widget has focus.
    if (QApplication::focusWidget()) {
        EXPECT_EQ(QApplication::focusWidget(), campo("EdtSenha"));
    }
    QTest::keyClick(campo("EdtSenha"), Qt::Key_Return);
    esperarFim();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(sincronizacoes.load(), 1);
}

struct CampoVazioCase
{
    std::string name;
    QString email;
    QString senha;
};
void PrintTo(const CampoVazioCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoginCampoVazio : public FrmLoginTest, public ::testing::WithParamInterface<CampoVazioCase>
{
};

// Each of these rows is refused before any request is made: no overlay, no call to entrar, one
// error toast.
TEST_P(LoginCampoVazio, BlankFieldGivesTheToastAndAsksNothing)
{
    digitar(GetParam().email, GetParam().senha);
    tela->PnAcessarClick();
    EXPECT_FALSE(tela->Entrando());
    EXPECT_TRUE(pedidos.empty());
    EXPECT_TRUE(tela_servicos.callsOf(QStringLiteral("ExibirAguardando")).empty());
    EXPECT_EQ(toasts(),
              QStringList{QStringLiteral("Desculpe, usuário ou senha não informado.|erro|TopCentro|5")});
}

// Whitespace-only text, including tabs and newlines, counts as blank just like empty text.
const CampoVazioCase kCamposVazios[] = {
    {"only_blanks_in_email", QStringLiteral("  "), QStringLiteral("x")},
    {"empty_email", QString(), QStringLiteral("x")},
    {"tab_and_newline_password", QStringLiteral("a@b.c"), QStringLiteral("\t \n")},
    {"both_empty", QString(), QString()},
};
INSTANTIATE_TEST_SUITE_P(Campos, LoginCampoVazio, ::testing::ValuesIn(kCamposVazios), test::RowName{});

struct DesfechoCase
{
    std::string name;
    ResultadoLogin::Tipo tipo;
    const char* mensagem;
    bool lancar;
    const char* toast; // expected toast, null for none
    int sincronizacoes;
};
void PrintTo(const DesfechoCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoginDesfecho : public FrmLoginTest, public ::testing::WithParamInterface<DesfechoCase>
{
};

TEST_P(LoginDesfecho, OutcomeGivesItsToastClosesTheOverlayAndSynchronizesOnlyOnSuccess)
{
    const auto& c = GetParam();
    // Sets the scripted outcome before the click so that entrar returns it.
    resposta = {c.tipo, QString::fromUtf8(c.mensagem)};
    lancar = c.lancar;
    // Quotes, dots, an accent and surrounding spaces check that both fields reach entrar exactly
    // as typed.
    const QString email = QStringLiteral(" ../Ána \"x\"@loja.com ");
    const QString senha = QStringLiteral(" s'en\"há ");
    digitar(email, senha);
    tela->PnAcessarClick();
    esperarFim();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].first, email) << "sent as typed, not trimmed";
    EXPECT_EQ(pedidos[0].second, senha);
    EXPECT_EQ(sincronizacoes.load(), c.sincronizacoes);
    // The overlay is shown once with "Efetuando login..." and closed again for every outcome,
    // including the throw.
    EXPECT_FALSE(tela_servicos.overlayShown());
    const auto aguardando = tela_servicos.callsOf(QStringLiteral("ExibirAguardando"));
    ASSERT_EQ(aguardando.size(), 1u);
    EXPECT_EQ(aguardando[0].args.value(0), QStringLiteral("Efetuando login..."));
    if (c.toast) {
        EXPECT_EQ(toasts(), QStringList{QString::fromUtf8(c.toast)});
    } else {
        EXPECT_TRUE(toasts().isEmpty());
    }
}

// A Recusada outcome gives an error toast, SemConexao a warning toast, and Ok none. The last row's
// Ok never counts, because the exception's text is added to the "could not save" toast and no
// synchronization follows.
const DesfechoCase kDesfechos[] = {
    {"signed_in", ResultadoLogin::Tipo::Ok, "", false, nullptr, 1},
    {"no_connection", ResultadoLogin::Tipo::SemConexao, "Dispositivo sem conexão de internet.", false,
     "Dispositivo sem conexão de internet.|aviso|TopCentro|5", 0},
    {"refused", ResultadoLogin::Tipo::Recusada, "Desculpe, usuário ou senha não encontrados.", false,
     "Desculpe, usuário ou senha não encontrados.|erro|TopCentro|5", 0},
    {"storing_failed", ResultadoLogin::Tipo::Ok, "", true,
     "Não foi possível salvar o login: disco cheio|erro|TopCentro|5", 0},
};
INSTANTIATE_TEST_SUITE_P(Desfechos, LoginDesfecho, ::testing::ValuesIn(kDesfechos), test::RowName{});

// A click, an Enter and a panel signal while one sign-in is running make only one request. A new
// one is possible once it ends.
TEST_F(FrmLoginTest, EnterPressedTwiceSignsInOnce)
{
    digitar(QStringLiteral("ana@loja.com"), QStringLiteral("segredo"));
    tela->PnAcessarClick();
    QTest::keyClick(campo("EdtSenha"), Qt::Key_Return);
    tela->findChild<ClickablePanel*>(QStringLiteral("PnAcessar"))->clicked();
    esperarFim();
    EXPECT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(sincronizacoes.load(), 1);
    // Once finished, another try is possible.
    tela->PnAcessarClick();
    esperarFim();
    EXPECT_EQ(pedidos.size(), 2u);
}

// The screen is kept for the whole run: entering it again, as a logoff
// does, must not leave the last user's password for "Acessar" to send.
TEST_F(FrmLoginTest, EnteringAgainAfterASignInClearsThePasswordAndKeepsTheEmail)
{
    digitar(QStringLiteral("ana@loja.com"), QStringLiteral("segredo"));
    tela->PnAcessarClick();
    esperarFim();
    ASSERT_EQ(pedidos.size(), 1u);

    // Entering again empties the password, so the next click is refused as blank and adds no
    // request.
    tela->OnEnter();
    EXPECT_TRUE(campo("EdtSenha")->text().isEmpty());
    EXPECT_EQ(campo("EdtEmail")->text(), QStringLiteral("ana@loja.com"));
    tela->PnAcessarClick();
    esperarFim();
    EXPECT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(toasts(),
              QStringList{QStringLiteral("Desculpe, usuário ou senha não informado.|erro|TopCentro|5")});
}

// The screen is destroyed while its sign-in is still running. The test waits for every thread and
// delivers its completions, and the overlay must not be left shown.
TEST_F(FrmLoginTest, ScreenFreedWhileSigningInIsNotTouched)
{
    digitar(QStringLiteral("ana@loja.com"), QStringLiteral("segredo"));
    tela->PnAcessarClick();
    tela.reset();
    ASSERT_TRUE(TMyThread::WaitForAll(test::kEventWaitMs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(tela_servicos.overlayShown());
}

} // namespace
} // namespace zk

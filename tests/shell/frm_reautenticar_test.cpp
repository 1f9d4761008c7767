/*
 * Tests the screen that asks a disconnected user for the password again. The fixture builds a
 * ContextoReautenticar whose callbacks count attempts, keep the credentials sent, append to
 * eventos and return the answers the test sets, while RecordingScreenServices records the screen
 * service calls. SetUp shows the screen and calls SetParams and then OnEnter. Each test then types
 * or clicks, waits for the background work through esperarFim, and compares what was recorded.
 * Covered are the greeting, the enabling of the access button, the three outcomes of
 * authenticating and the disconnect flow with its question.
 */
#include "core/base/mythread.h"
#include "shell/clickable_panel.h"
#include "shell/frm_reautenticar.h"
#include "support/event_wait.h"
#include "support/named_rows.h"
#include "support/recording_screen_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace zk {
namespace {

class FrmReautenticarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ContextoReautenticar c;
        c.nomeUsuario = [] {
            // The name carries markup so the tests can check that it is shown and quoted
            // literally, never rendered.
            return QStringLiteral("Ana <b>Lúcia</b>");
        };
        c.emailUsuario = [] {
            return QStringLiteral("ana@loja.com");
        };
        // Counts each attempt, keeps the email and password it was given, and answers with
        // whatever resposta holds when it runs; tentativas is atomic because esperarFim waits on
        // TMyThread work.
        c.reautenticar = [this](const QString& email, const QString& senha) {
            ++tentativas;
            enviado = {email, senha};
            return resposta;
        };
        c.abrirEmpresa = [this] {
            eventos.push_back(QStringLiteral("abrirEmpresa"));
        };
        c.pararBusca = [this] {
            eventos.push_back(QStringLiteral("pararBusca"));
        };
        // Notes how many screens had been opened when disconnecting started, so a test can check
        // that sign-in opens only afterwards; it answers with desconecta.
        c.desconectar = [this] {
            eventos.push_back(QStringLiteral("desconectar"));
            abertasAoDesconectar = abertas().size();
            return desconecta;
        };
        tela = std::make_unique<TFrmReautenticar>(nullptr, std::move(c));
        tela->resize(1000, 700);
        tela->show();
        tela->SetParams(Json::object());
        tela->OnEnter();
    }
    QLineEdit* senha() { return tela->findChild<QLineEdit*>(QStringLiteral("EdtSenha")); }
    ClickablePanel* botao(const char* nome)
    {
        return tela->findChild<ClickablePanel*>(QString::fromLatin1(nome));
    }
    void esperarFim()
    {
        // It waits for every TMyThread first, then for Autenticando() to turn false on the main
        // thread, each within test::kEventWaitMs.
        ASSERT_TRUE(TMyThread::WaitForAll(test::kEventWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tela->Autenticando(); }, test::kEventWaitMs));
    }
    // The screens opened, as "route|params".
    QStringList abertas() const
    {
        QStringList out;
        for (const auto& c : servicos.callsOf(QStringLiteral("AbrirRota")))
            out << c.args.join(QLatin1Char('|'));
        return out;
    }
    QStringList toasts() const
    {
        QStringList out;
        // Each warning's arguments are joined by '|' in the order they were passed.
        for (const auto& c : servicos.callsOf(QStringLiteral("ExibirMensagemAviso")))
            out << c.args.join(QLatin1Char('|'));
        return out;
    }

    test::RecordingScreenServices servicos;
    // resposta starts as Ok and desconecta starts as true; a test changes them before it acts.
    ResultadoReautenticacao resposta = ResultadoReautenticacao::Ok;
    std::atomic<int> tentativas{0};
    std::pair<QString, QString> enviado;
    std::vector<QString> eventos;
    // This stays -1 until desconectar runs.
    qsizetype abertasAoDesconectar = -1;
    bool desconecta = true;
    // Declared last, so it is destroyed first, before the fields its callbacks write to.
    std::unique_ptr<TFrmReautenticar> tela;
};

TEST_F(FrmReautenticarTest, OpeningGreetsTheUserStopsTheSearchAndMasksAnEmptyPassword)
{
    EXPECT_EQ(
        tela->findChild<QLabel*>(QStringLiteral("LbDescricao"))->text(),
        QStringLiteral("Olá Ana <b>Lúcia</b>, seu aplicativo foi desconectado. Informe sua senha de acesso "
                       "para continuar..."));
    // The greeting quotes the name with its markup and is plain text, so the tags show as typed.
    EXPECT_EQ(tela->findChild<QLabel*>(QStringLiteral("LbDescricao"))->textFormat(), Qt::PlainText);
    auto* email = tela->findChild<QLineEdit*>(QStringLiteral("EdtEmail"));
    EXPECT_EQ(email->text(), QStringLiteral("ana@loja.com"));
    EXPECT_FALSE(email->isEnabled());
    EXPECT_TRUE(senha()->text().isEmpty());
    EXPECT_EQ(senha()->echoMode(), QLineEdit::Password);
    // Opening calls only pararBusca among the context's callbacks.
    EXPECT_EQ(eventos, std::vector<QString>{QStringLiteral("pararBusca")});
    EXPECT_EQ(servicos.callsOf(QStringLiteral("OcultarMenuLateral")).size(), 1u);
    EXPECT_TRUE(servicos.callsOf(QStringLiteral("ExibirMenuLateral")).empty());
    // Leaving the screen shows the side menu again and calls ControleBarra with "true" as its
    // first argument.
    tela->OnExit();
    EXPECT_EQ(servicos.callsOf(QStringLiteral("ExibirMenuLateral")).size(), 1u);
    EXPECT_EQ(servicos.callsOf(QStringLiteral("ControleBarra")).back().args.value(0), QStringLiteral("true"));
}

TEST_F(FrmReautenticarTest, AccessIsEnabledExactlyWhenThePasswordIsNotEmpty)
{
    EXPECT_FALSE(botao("PnBtnAutenticar")->isEnabled());
    senha()->setText(QStringLiteral(" "));
    // A single space is enough to enable the button, because the password is not trimmed.
    EXPECT_TRUE(botao("PnBtnAutenticar")->isEnabled()) << "not trimmed";
    senha()->clear();
    EXPECT_FALSE(botao("PnBtnAutenticar")->isEnabled());
    // Enter still tries, even with the button disabled.
    QTest::keyClick(senha(), Qt::Key_Return);
    esperarFim();
    EXPECT_EQ(tentativas.load(), 1);
}

// One row per answer of reautenticar: the warning expected, with its arguments joined by '|' or
// nullptr for none, and whether abrirEmpresa must run.
struct ReautenticacaoCase
{
    std::string name;
    ResultadoReautenticacao resposta;
    const char* toast;
    bool abreEmpresa;
};
// gtest uses this to print the row's name instead of its bytes.
void PrintTo(const ReautenticacaoCase& c, std::ostream* os)
{
    *os << c.name;
}

// This reuses the whole SetUp of FrmReautenticarTest for every row of kReautenticacoes.
class ReautenticarDesfecho : public FrmReautenticarTest,
                             public ::testing::WithParamInterface<ReautenticacaoCase>
{
};

TEST_P(ReautenticarDesfecho, OutcomeGivesItsToastClosesTheOverlayAndOpensTheCompanyOnlyOnSuccess)
{
    resposta = GetParam().resposta;
    // The quote and the accented letter check that the password reaches reautenticar unchanged.
    senha()->setText(QStringLiteral("n0va\"senhá"));
    // The clicked signal is emitted directly, just as a click on the panel would.
    botao("PnBtnAutenticar")->clicked();
    QTest::keyClick(senha(), Qt::Key_Return); // a second press while it runs is ignored
    esperarFim();
    // Only the first press reached reautenticar.
    EXPECT_EQ(tentativas.load(), 1);
    EXPECT_EQ(enviado.first, QStringLiteral("ana@loja.com"));
    EXPECT_EQ(enviado.second, QStringLiteral("n0va\"senhá"));
    // The waiting overlay, shown with "Autenticando...", is closed again for every outcome.
    EXPECT_FALSE(servicos.overlayShown());
    EXPECT_EQ(servicos.callsOf(QStringLiteral("ExibirAguardando")).at(0).args.value(0),
              QStringLiteral("Autenticando..."));
    if (GetParam().toast) {
        EXPECT_EQ(toasts(), QStringList{QString::fromUtf8(GetParam().toast)});
    } else {
        EXPECT_TRUE(toasts().isEmpty());
    }
    const bool abriu =
        std::find(eventos.begin(), eventos.end(), QStringLiteral("abrirEmpresa")) != eventos.end();
    EXPECT_EQ(abriu, GetParam().abreEmpresa);
}

// Only Ok opens the company. Offline and a refused password each give an error warning, with 6 and
// 5 as the last argument, and the refusal quotes the name with its markup.
const ReautenticacaoCase kReautenticacoes[] = {
    {"accepted", ResultadoReautenticacao::Ok, nullptr, true},
    {"offline", ResultadoReautenticacao::SemConexao, "Dispositivo sem conexão de internet.|erro|TopCentro|6",
     false},
    {"wrong_password", ResultadoReautenticacao::Recusada,
     "Desculpe, a senha informada não pertence ao usuário \"Ana <b>Lúcia</b>\".|erro|TopCentro|5", false},
};
// RowName names each instance after the row's name field.
INSTANTIATE_TEST_SUITE_P(Desfechos, ReautenticarDesfecho, ::testing::ValuesIn(kReautenticacoes),
                         test::RowName{});

TEST_F(FrmReautenticarTest, DisconnectAnsweredNoChangesNothingAndYesDisconnectsThenSignsIn)
{
    // This drops the pararBusca from SetUp, so only what the disconnect does is left.
    eventos.clear();
    // The next question asked is answered with false.
    servicos.responderPerguntas({false});
    botao("PnBtnDesconectar")->clicked();
    ASSERT_TRUE(TMyThread::WaitForAll(test::kEventWaitMs));
    // This runs what the worker posted back to the main thread before the checks.
    QCoreApplication::processEvents();
    // Answering no calls no callback and opens no screen.
    EXPECT_TRUE(eventos.empty());
    EXPECT_TRUE(abertas().isEmpty());
    const auto perguntas = servicos.callsOf(QStringLiteral("Perguntar"));
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].args.value(0),
              QStringLiteral(
                  "Deseja realmente efetuar o logof de seu aplicativo?\r\n\r\nCaso efetuar o logof, todos "
                  "os seus dados serão apagados!"));
    EXPECT_EQ(perguntas[0].args.value(1), QStringLiteral("Pergunta"));

    servicos.responderPerguntas({true});
    // This time the question is answered yes, on the same screen.
    botao("PnBtnDesconectar")->clicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !abertas().isEmpty(); }, test::kEventWaitMs));
    EXPECT_EQ(eventos, std::vector<QString>{QStringLiteral("desconectar")});
    // A 0 here means no screen had opened when desconectar was called.
    EXPECT_EQ(abertasAoDesconectar, 0) << "the sign-in screen opened before the account was disconnected";
    EXPECT_EQ(abertas(), QStringList{QStringLiteral("ROUTE/SIGNIN|<none>")});
}

TEST_F(FrmReautenticarTest, DisconnectRefusedWhileSynchronizingStaysHereWithAWarning)
{
    eventos.clear();
    // desconectar now reports that it could not disconnect.
    desconecta = false;
    servicos.responderPerguntas({true});
    tela->PnBtnDesconectarClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !eventos.empty(); }, test::kEventWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(eventos, std::vector<QString>{QStringLiteral("desconectar")});
    EXPECT_TRUE(abertas().isEmpty());
    // Instead of the sign-in screen, the user gets this warning.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral(
                            "Aguarde a sincronização terminar para desconectar.|aviso|TopCentro|5")});
}

} // namespace
} // namespace zk

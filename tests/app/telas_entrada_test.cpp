// The program's wiring of the sign-in, first-use and re-authentication
// screens (contextotelas) to the running program, against the fake service.
#include "app/contextotelas.h"
#include "core/base/mythread.h"
#include "core/session/parametros.h"
#include "core/session/secretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "shell/frm_background.h"
#include "shell/frm_inicio.h"
#include "shell/frm_pai.h"
#include "shell/frm_reautenticar.h"
#include "shell/routes.h"
#include "support/dropped_completions.h"
#include "support/event_wait.h"
#include "support/named_rows.h"
#include "support/recording_document_search.h"
#include "sync/hub.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"
#include "sync_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <ostream>

namespace zk::test {
namespace {

using BuscaGravada = RecordingDocumentSearch;

// Adds a runtime of its own on top of SyncFixture's fake service, signs in, shows a background
// window and takes the entry-screen contexts, with the document search recorded in busca.
class TelasEntradaFixture : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        hub.reset(); // the runtime makes its own
        runtime = std::make_unique<sync::Runtime>(secrets);
        // A failed sign-in is a fatal failure inside SetUp, so gtest does not run the test body.
        const auto entrada = runtime->Entrar(QString::fromLatin1(kEmail), QString::fromLatin1(kSenha));
        ASSERT_TRUE(entrada) << entrada.mensagem.toStdString();
        janela = std::make_unique<TFrmBackGround>();
        // Each route the entry screens can open builds a plain TFrmPai, so opening a route always
        // produces a widget without building the real screens.
        janela->setRegistroRotas([](TRouteControl& router) {
            for (const char* key : {routes::SPLASH, routes::AUTENTICAR, routes::SIGNIN, routes::INICIO,
                                    routes::TIPOIMPRESSAO, routes::IMPRESSAOAUTOMATICACONFIGURACAO})
                router.Add(QString::fromLatin1(key),
                           [](QWidget* owner) -> QWidget* { return new TFrmPai(owner); });
        });
        janela->setRuntime(runtime.get());
        janela->resize(1200, 700);
        janela->show();
        setScreenServices(screens.get()); // the window took them
        // Built last because it takes both the window and the runtime by reference. busca receives
        // every on/off request the screens make.
        contexto = contextoTelasEntrada(*janela, *runtime, &busca);
        // The predicate is never true, so this serves events for the full 50 ms before the test
        // starts.
        esperar([] { return false; }, 50);
    }

    // Runs up to 20 rounds of waiting for worker threads and serving posted events, and stops
    // early in the first round that ends with no thread running.
    void TearDown() override
    {
        // A completion may start further work (the company load after a
        // synchronization): settle until nothing runs after the events.
        for (int i = 0; i < 20; ++i) {
            TMyThread::WaitForAll(kEventWaitMs);
            servePostedEvents();
            if (TMyThread::runningCount() == 0)
                break;
        }
        {
            // The window is destroyed before the runtime it was given by pointer, and both are
            // destroyed while dropped is in scope.
            const DroppedCompletions dropped;
            janela.reset();
            runtime.reset();
        }
        SyncFixture::TearDown();
    }

    // Returns whether pronto became true before ms ran out.
    static bool esperar(const std::function<bool()>& pronto, int ms = kEventWaitMs)
    {
        return serveEventsUntil(pronto, ms);
    }

    // Reads the password stored for user "7". It gives an empty QString when nothing is stored,
    // which is how the tests express "nothing stored".
    QString senhaGuardada()
    {
        return secrets.get(chaveSenhaUsuario(QStringLiteral("7"))).value_or(QString());
    }

    std::unique_ptr<sync::Runtime> runtime;
    std::unique_ptr<TFrmBackGround> janela;
    BuscaGravada busca;
    ContextoTelasEntrada contexto;
};

// One reauthentication case: whether the service is up, the password typed, the result expected
// and whether that password must end up stored.
struct CasoReautenticacao
{
    std::string name;
    bool servicoNoAr;
    const char* senha;
    ResultadoReautenticacao esperado;
    bool guardada; // the typed password is the one stored afterwards
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const CasoReautenticacao& c, std::ostream* os)
{
    *os << c.name;
}

// Three cases: the right password with the service up, a wrong password, and the right password
// with the service stopped.
const CasoReautenticacao kReautenticacoes[] = {
    {"right_password_is_stored", true, "s3nha-forte", ResultadoReautenticacao::Ok, true},
    {"wrong_password_is_refused_and_nothing_stored", true, "outra-senha", ResultadoReautenticacao::Recusada,
     false},
    {"service_down_is_no_connection", false, "s3nha-forte", ResultadoReautenticacao::SemConexao, false},
};

class ReauthenticationTable : public TelasEntradaFixture,
                              public ::testing::WithParamInterface<CasoReautenticacao>
{
};

TEST_P(ReauthenticationTable, AsksTheServiceAgainAndStoresOnlyAnAcceptedPassword)
{
    const CasoReautenticacao& c = GetParam();
    // What the synchronization that opened the screen did.
    runtime->Sessao().Usuario().AtualizarDadosUsuarioReautenticacao(QString(), QString(),
                                                                    QStringLiteral("7"));
    // Logins are counted relative to this value, because sign-in in SetUp has already made some.
    const size_t loginsAntes = cloud.requestsTo("Login/Logar").size();
    // With the service stopped, reautenticar cannot reach it at all.
    if (!c.servicoNoAr)
        cloud.stop();

    const ResultadoReautenticacao r =
        contexto.reautenticar.reautenticar(QString::fromLatin1(kEmail), QString::fromLatin1(c.senha));

    EXPECT_EQ(r, c.esperado);
    EXPECT_EQ(senhaGuardada(), c.guardada ? QString::fromLatin1(c.senha) : QString());
    // Only checked with the service up, since a stopped service records no requests.
    if (c.servicoNoAr) { // forced: the still valid cached login is not reused
        EXPECT_EQ(cloud.requestsTo("Login/Logar").size(), loginsAntes + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Reauthentication, ReauthenticationTable, ::testing::ValuesIn(kReautenticacoes),
                         RowName{});

// Entering the screen sends exactly one request, to switch the search off.
TEST_F(TelasEntradaFixture, EnteringReauthenticationSwitchesTheDocumentSearchOff)
{
    TFrmReautenticar tela(nullptr, contexto.reautenticar);
    tela.OnEnter();
    EXPECT_EQ(busca.calls, std::vector<bool>{false});
}

// A successful disconnect switches the search off, deletes the database file, clears the user and
// the synchronization's user and company ids, and removes the stored password.
TEST_F(TelasEntradaFixture, DisconnectingStopsTheSearchForgetsEveryoneAndDeletesTheDatabase)
{
    const QString banco = runtime->Dm().CaminhoBanco();
    ASSERT_TRUE(QFileInfo::exists(banco));

    ASSERT_TRUE(contexto.reautenticar.desconectar());

    EXPECT_EQ(busca.calls, std::vector<bool>{false});
    EXPECT_FALSE(QFileInfo::exists(banco));
    EXPECT_TRUE(runtime->Sessao().Usuario().DadosUsuario().Idpk.isEmpty());
    EXPECT_TRUE(runtime->Sincronizacao().UsuarioIdpk().isEmpty());
    EXPECT_TRUE(runtime->Sincronizacao().EmpresaIdpk().isEmpty());
    EXPECT_FALSE(secrets.get(chaveSenhaUsuario(QStringLiteral("7"))).has_value());
}

// While a synchronization is running, desconectar returns false and leaves the search, the
// database, the user and the stored password as they were.
TEST_F(TelasEntradaFixture, DisconnectingWhileASynchronizationRunsTouchesNothing)
{
    // hold stays in a local until the test ends, so the synchronization it started is still open
    // when desconectar is called.
    const auto hold =
        runtime->Sincronizador().IniciarSincronizacao(sync::TSincronizador::Chamada::Temporizador);
    ASSERT_TRUE(hold);

    EXPECT_FALSE(contexto.reautenticar.desconectar());

    EXPECT_TRUE(busca.calls.empty());
    EXPECT_TRUE(QFileInfo::exists(runtime->Dm().CaminhoBanco()));
    EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().Idpk, QStringLiteral("7"));
    EXPECT_EQ(senhaGuardada(), QString::fromLatin1(kSenha));
}

TEST_F(TelasEntradaFixture, TheFirstUseChoiceGoesIntoTheSettingsInMemoryAndOpensItsScreen)
{
    runtime->Sessao().Parametros().LoadJsonArr(textoParametros(TParametros::documentoPadrao()));
    TFrmInicio tela(nullptr, contexto.inicio);

    tela.PnBtnConfirmarClick();

    const auto abertas = screens->callsOf(QStringLiteral("AbrirRota"));
    ASSERT_EQ(abertas.size(), 1u);
    EXPECT_EQ(abertas[0].args,
              (QStringList{QString::fromLatin1(routes::TIPOIMPRESSAO), QStringLiteral("<none>")}));
    const QString documento = runtime->Sessao().Parametros().GetJsonArr();
    EXPECT_TRUE(documento.contains(QStringLiteral(R"("primeira_abertura":"N")"))) << documento.toStdString();
    EXPECT_TRUE(documento.contains(QStringLiteral(R"("tela_abertura":"etiqueta")")))
        << documento.toStdString();
}

TEST_F(TelasEntradaFixture, ASignInFromAWorkerStartsTheFirstFullSynchronization)
{
    // The config table has no row yet, so the later check can only pass through the
    // synchronization started below.
    ASSERT_FALSE(runtime->Dm().Conexao().scalar(QStringLiteral("select 1 from config")).isValid());

    // The login context is captured by copy, and the worker calls primeiraSincronizacao on it.
    TMyThread::Anonymous([c = contexto.login] { c.primeiraSincronizacao(); });

    // Passes once config has a row for company 10 with a last-synchronization date, or fails after
    // the default wait.
    EXPECT_TRUE(esperar([this] {
        return runtime->Dm()
            .Conexao()
            .scalar(QStringLiteral("select 1 from config where empresa_idpk = 10 and "
                                   "data_ultima_sincronizacao is not null"))
            .isValid();
    })) << "the first synchronization left no mark for company 10";
}

} // namespace
} // namespace zk::test

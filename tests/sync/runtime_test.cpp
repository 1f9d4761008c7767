// The program's objects below the screens: sign-in, the open company with
// this device's id from the login cache, the hub's re-login wired to the
// stored credentials, and the order in which everything is freed.
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "sync/runtime.h"
#include "sync_fixture.h"

namespace zk::test {
namespace {

using sync::Runtime;

// Each test gets a Runtime built on the fixture's secret store, so whatever sign-in writes or
// deletes there can be checked directly through secrets.get.
class RuntimeTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        hub.reset(); // the runtime makes its own
        runtime = std::make_unique<Runtime>(secrets);
    }
    void TearDown() override
    {
        // The runtime is freed before the fixture's own teardown, while the fake service and the
        // secret store it was given still exist.
        runtime.reset();
        SyncFixture::TearDown();
    }

    void entrar()
    {
        // The result converts to bool for the assert; on failure the service's message is printed
        // so a refused sign-in shows why.
        const Runtime::ResultadoEntrada r =
            runtime->Entrar(QString::fromLatin1(kEmail), QString::fromLatin1(kSenha));
        ASSERT_TRUE(r) << r.mensagem.toStdString();
    }
    // Queries the runtime's local database through its data module, not the hub's connection.
    QVariant scalar(const QString& sql) { return runtime->Dm().Conexao().scalar(sql); }

    std::unique_ptr<Runtime> runtime;
};

// The concatenated row reads 1, 1, 10: open, authenticated, and company 10 opened by the sign-in
// itself, which the later tests rely on as the starting company.
TEST_F(RuntimeTest, SigningInStoresAndOpensTheUserWithATokenInTheHub)
{
    entrar();
    EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().Idpk, "7");
    EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().Senha, kSenha);
    EXPECT_EQ(runtime->Sincronizacao().UsuarioIdpk(), "7");
    EXPECT_FALSE(runtime->Sincronizacao().Token().isEmpty());
    EXPECT_EQ(scalar("select aberto || autenticado || empresa_aberta_idpk from usuario_logado").toString(),
              "1110");
    const Json body = Json::parse(requestsTo("Login/Logar").at(0).body);
    EXPECT_EQ(body["sistema_idpk"], 1);
}

TEST_F(RuntimeTest, RefusedOrUnreachableSignInStoresNothing)
{
    // A wrong password is told apart from an unreachable service by the result's kind, and the
    // service's own message is passed on.
    const Runtime::ResultadoEntrada refused = runtime->Entrar(QString::fromLatin1(kEmail), "errada");
    EXPECT_EQ(refused.kind, Runtime::Entrada::Recusada);
    EXPECT_TRUE(refused.mensagem.startsWith("Desculpe, usuário ou senha não encontrados."));

    // With the fake stopped, the correct password gives SemConexao; neither failed attempt leaves
    // a usuario_logado row or the password under key "senha:7".
    cloud.stop();
    const Runtime::ResultadoEntrada offline =
        runtime->Entrar(QString::fromLatin1(kEmail), QString::fromLatin1(kSenha));
    EXPECT_EQ(offline.kind, Runtime::Entrada::SemConexao);
    EXPECT_EQ(scalar("select count(*) from usuario_logado").toInt(), 0);
    EXPECT_FALSE(secrets.get("senha:7").has_value());
}

TEST_F(RuntimeTest, OpeningACompanyTakesThisDeviceIdFromTheLoginCache)
{
    entrar();
    // The device id is not sent by the test; it must match what the hub's login cache holds for
    // company 20, and the opened company is recorded in session, hub and database alike.
    runtime->AbrirEmpresa("20");
    const TDadosEmpresa empresa = runtime->Sessao().ConfiguracaoEmpresa().DadosEmpresa();
    EXPECT_EQ(empresa.EmpresaIdpk, "20");
    EXPECT_FALSE(empresa.DispositivoIdpk.isEmpty());
    EXPECT_EQ(empresa.DispositivoIdpk, runtime->Sincronizacao().GetDispositivoIdpk("20"));
    EXPECT_EQ(runtime->Sincronizacao().EmpresaIdpk(), "20");
    EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk, "20");
    EXPECT_EQ(scalar("select empresa_aberta_idpk from usuario_logado").toString(), "20");
}

TEST_F(RuntimeTest, CompanyWithoutALinkOrWithABadIdIsNotOpened)
{
    entrar();
    // An unlinked company throws runtime_error and a malformed id throws invalid_argument; after
    // both, the company opened by sign-in, 10, is still the open one.
    EXPECT_THROW(runtime->AbrirEmpresa("99"), std::runtime_error);
    EXPECT_THROW(runtime->AbrirEmpresa("1) or (1=1"), std::invalid_argument);
    EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk, "10");
}

TEST_F(RuntimeTest, ALaterRunSignsInWithTheStoredCredentialsAndReusesTheToken)
{
    entrar();
    runtime.reset();
    // Clearing the log leaves only the second run's requests, so an empty Login/Logar list proves
    // the stored token was reused rather than renewed.
    cloud.clearLog();

    runtime = std::make_unique<Runtime>(secrets);
    ASSERT_TRUE(runtime->CarregarUsuarioAberto());
    runtime->AbrirEmpresa("10");
    EXPECT_TRUE(requestsTo("Login/Logar").empty());
    EXPECT_FALSE(runtime->Sincronizacao().Token().isEmpty());
    EXPECT_FALSE(runtime->Sessao().ConfiguracaoEmpresa().DadosEmpresa().DispositivoIdpk.isEmpty());
}

TEST_F(RuntimeTest, ReloginRefusedByTheServiceClearsTheStoredCredentials)
{
    entrar();
    // The fault answers the next login with an error status, so reauthenticate is refused; the
    // password, the autenticado flag and the token are all cleared.
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada"})"));
    runtime->Sincronizacao().reauthenticate();
    EXPECT_FALSE(secrets.get("senha:7").has_value());
    EXPECT_TRUE(runtime->Sessao().Usuario().DadosUsuario().Senha.isEmpty());
    EXPECT_EQ(scalar("select autenticado from usuario_logado where usuario_idpk = 7").toInt(), 0);
    EXPECT_TRUE(runtime->Sincronizacao().Token().isEmpty());
}

TEST_F(RuntimeTest, ReloginRefusedAfterSwitchingUsersClearsOnlyTheNewUsersCredentials)
{
    cloud.addUser(Json::parse(R"({"usu_idpk": 8, "usu_nome": "Bia", "usu_email": "bia@mercado.test",
        "senha": "outra-senha", "usuario_empresa": [
            {"use_idpk": 3, "use_usuario_idpk": 8, "use_empresa_idpk": 10, "padrao": "S"}]})"));
    // Bia (8) signs in first and Ana (7) last, so Ana is the open user when the re-login is
    // refused; only her stored password goes.
    ASSERT_TRUE(runtime->Entrar("bia@mercado.test", "outra-senha"));
    entrar();
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada"})"));
    runtime->Sincronizacao().reauthenticate();
    EXPECT_FALSE(secrets.get("senha:7").has_value());
    EXPECT_EQ(secrets.get("senha:8").value_or(""), "outra-senha");
}

// Records, when freed, whether the session and the data module were still there.
struct Probe
{
    Probe(QString n, QStringList& l) : name(std::move(n)), log(l) {}
    // Copying is deleted so each probe writes exactly one line to the shared log when freed.
    Probe(const Probe&) = delete;
    QString name;
    QStringList& log;
    ~Probe()
    {
        log << name + (TSessao::instance() && TDm::instance() ? " antes da sessão" : " depois da sessão");
    }
};

TEST_F(RuntimeTest, AddedPartsGoFirstInReverseOrderThenTheSessionThenTheDataModule)
{
    QStringList log;
    // Added as orquestrador then impressão; encontrar returns the first added, while freeing runs
    // in reverse, impressão first, both before the session and data module go.
    runtime->adicionar(std::make_unique<Probe>("orquestrador", log));
    runtime->adicionar(std::make_unique<Probe>("impressão", log));
    EXPECT_EQ(runtime->encontrar<Probe>()->name, "orquestrador");
    runtime.reset();
    EXPECT_EQ(log, (QStringList{"impressão antes da sessão", "orquestrador antes da sessão"}));
    EXPECT_EQ(TSessao::instance(), nullptr);
    EXPECT_EQ(TDm::instance(), nullptr);
}

} // namespace
} // namespace zk::test

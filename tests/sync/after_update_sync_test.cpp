// The run after a program update: every company of every stored user, each
// user signed in with the password from the credential store.
#include "core/session/secretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "orchestrator_fixture.h"

namespace zk::test {
namespace {

class AfterUpdateSyncTest : public OrchestratorFixture
{
protected:
    void SetUp() override
    {
        OrchestratorFixture::SetUp();
        cloud.addRecord("empresa", Json::parse(R"({"emp_idpk": 30, "emp_sistema_idpk": 1,
            "emp_nome_razaosocial": "Padaria Tres", "emp_ultima_alteracao": "01/03/2024 08:00:00"})"));
        cloud.addUser(Json::parse(R"({"usu_idpk": 8, "usu_nome": "Bia", "usu_email": "bia@padaria.test",
            "senha": "outra-senha", "usuario_empresa": [
                {"use_idpk": 3, "use_usuario_idpk": 8, "use_empresa_idpk": 30, "padrao": "S"}]})"));
        entrar();
        const sync::Runtime::ResultadoEntrada bia = runtime->Entrar("bia@padaria.test", "outra-senha");
        ASSERT_TRUE(bia) << bia.mensagem.toStdString();
        cloud.clearLog();
    }
};

TEST_F(AfterUpdateSyncTest, EachUserSignsInWithItsStoredPasswordAndARefusedOneIsClearedAlone)
{
    setMarca(10, "2024-03-02 00:00:00");
    secrets.put(chaveSenhaUsuario("7"), "senha-antiga"); // changed on the service meanwhile
    // The stored column never holds a password.
    EXPECT_TRUE(
        scalar("select count(*) from usuario_logado where senha is not null and senha <> ''").toInt() == 0);

    const sync::RunResult r = sinc().BuscarAlteracoesAtualizacao();
    EXPECT_FALSE(r); // one user could not sign in

    EXPECT_FALSE(secrets.get(chaveSenhaUsuario("7")).has_value());
    EXPECT_EQ(scalar("select autenticado from usuario_logado where usuario_idpk = 7").toInt(), 0);
    EXPECT_EQ(scalar("select autenticado from usuario_logado where usuario_idpk = 8").toInt(), 1);
    EXPECT_EQ(marca(10), "2024-03-02 00:00:00");
    EXPECT_EQ(marca(30), kMarcaEsperada);
    EXPECT_TRUE(screens->callsOf("AbrirRota").empty());
    // Bia's cached login is reused; Ana's went with the password from the store.
    const auto logins = cloud.requestsTo("Login/Logar");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(Json::parse(logins[0].body)["email"], "ana@mercado.test");
    EXPECT_EQ(Json::parse(logins[0].body)["senha"], "senha-antiga");
    EXPECT_TRUE(overlays().contains("Autenticando usuário..."));
}

TEST_F(AfterUpdateSyncTest, CompaniesWithoutAMarkGetTheirPriceTablesBack)
{
    setMarca(10, "2024-03-02 00:00:00");
    ASSERT_TRUE(sinc().BuscarAlteracoesAtualizacao());
    // 10 has a mark: its changes only; 20 and 30 lost theirs in a rebuild
    std::vector<std::string> precos;
    for (const auto& req : cloud.requestsTo("TabelaPreco/Consultar"))
        precos.push_back(req.param("empresa_idpk").value_or(""));
    EXPECT_EQ(precos, (std::vector<std::string>{"20", "30"}));
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_EQ(marca(20), kMarcaEsperada);
    EXPECT_EQ(marca(30), kMarcaEsperada);
    EXPECT_EQ(count("tabela_preco"), 0); // the one price table is company 10's
}

TEST_F(AfterUpdateSyncTest, TwoUsersOfOneCompanyRunItOnceAndAUserWithoutCompanyIsSkipped)
{
    Database& db = runtime->Dm().Conexao();
    db.execute("pragma foreign_keys = off");
    db.execute(
        "insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk) values (4, 8, 10)");
    db.execute(
        "insert into usuario_logado (usuario_idpk, email, autenticado) values (9, 'sem@empresa.test', 1)");
    db.execute("pragma foreign_keys = on");
    ASSERT_TRUE(sinc().BuscarAlteracoesAtualizacao());
    int vezes10 = 0;
    for (const auto& req : cloud.requestsTo("UltimaAlteracao/Consultar"))
        vezes10 += req.param("empresa_idpk") == "10";
    EXPECT_EQ(vezes10, 1);
    EXPECT_EQ(marca(10), kMarcaEsperada);
}

TEST_F(AfterUpdateSyncTest, OfflineOnlyToasts)
{
    cloud.stop();
    EXPECT_FALSE(sinc().BuscarAlteracoesAtualizacao());
    const auto toasts = screens->callsOf("ExibirMensagemAviso");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args.value(0), "Dispositivo sem conexão de internet.");
}

} // namespace
} // namespace zk::test

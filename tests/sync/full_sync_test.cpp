// The full synchronization end to end: the runtime signed in, the fake
// service on loopback, a real database file.
#include "core/session/secretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "orchestrator_fixture.h"

#include <algorithm>

namespace zk::test {
namespace {

// Fixture for the full run; it adds to OrchestratorFixture only a way to read query parameters
// from logged requests.
class FullSyncTest : public OrchestratorFixture
{
protected:
    // The value of a query parameter of the first request to a route.
    std::string parametro(const std::string& route, const std::string& name, size_t which = 0) const
    {
        // requestsTo gives the calls in arrival order, so which = 1 picks the second call to the
        // route, for example the second company's call to the same table.
        const auto reqs = cloud.requestsTo(route);
        return which < reqs.size() ? reqs[which].param(name).value_or("<none>") : "<no request>";
    }
};

TEST_F(FullSyncTest, FirstSyncOfTwoCompaniesFetchesSharedTablesOnceNoDocumentsAndStampsBoth)
{
    entrar();
    // Clearing the log after entrar drops the sign-in traffic, so rotas() lists only what
    // ReceberTudo asked for.
    cloud.clearLog();
    const sync::RunResult r = sinc().ReceberTudo();
    // The streamed reason tells why the run stopped if it failed.
    ASSERT_TRUE(r) << r.reason.toStdString();

    const std::vector<std::string> empresa = {"Empresa/Empresa", "Usuario/Usuario",
                                              "SistemaIntegrado/Parametro", "ProdutoAdicional/Consultar"};
    const std::vector<std::string> catalogo = {
        "Relatorio/Modelo",      "Produto/Produto",
        "ProdutoAdicional/Item", "ProdutoPacoteBarra/ProdutoPacoteBarra",
        "TabelaPreco/Consultar", "ProdutoCategoria/Consultar",
        "Compra/Compra"};
    // Expected order: the service clock first, then the first company's company tables, the three
    // shared tables, and its catalogue, then the second company's company tables and catalogue
    // without the shared tables again.
    std::vector<std::string> esperado = {"Interno/ServidorDados"};
    esperado.insert(esperado.end(), empresa.begin(), empresa.end());
    esperado.insert(esperado.end(),
                    {"Cidade/Cidade", "ProdutoOrigem/ProdutoOrigem", "ProdutoUnidade/ProdutoUnidade"});
    esperado.insert(esperado.end(), catalogo.begin(), catalogo.end());
    esperado.insert(esperado.end(), empresa.begin(), empresa.end());
    esperado.insert(esperado.end(), catalogo.begin(), catalogo.end());
    EXPECT_EQ(rotas(), esperado); // no sales, invoices or charges on a first synchronization

    // shared tables since day zero, the catalogue from twenty years back
    EXPECT_EQ(parametro("Cidade/Cidade", "ultima_alteracao"), "30-12-1899 00:00:00");
    // This reads the first product request, which comes from the first company's catalogue step.
    EXPECT_EQ(parametro("Produto/Produto", "ultima_alteracao"), "10-03-2004 10:00:30");
    // A completed run leaves the same expected mark on both companies.
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_EQ(marca(20), kMarcaEsperada);
    // config gets one row per company, numbered 1 for company 10 and 2 for company 20.
    EXPECT_EQ(scalar("select group_concat(codigo || ':' || empresa_idpk) from config").toString(),
              "1:10,2:20");
    EXPECT_EQ(count("produto"), 2);
    EXPECT_EQ(count("cidade"), 1);
    // The print header for company 10 is filled in from the company record the service sent.
    EXPECT_EQ(scalar("select emi_nome_fantasia || '/' || emi_cidade || '/' || emi_uf || '/' || emi_telefone "
                     "from empresa_impressao where empresa_idpk = 10")
                  .toString(),
              "Mercado Um/Curitiba/PR/4133330000");
    // The first overlay is the sign-in step, and at the end no overlay is left and no screen route
    // was opened.
    EXPECT_EQ(overlays().value(0), "Fazendo login...");
    EXPECT_FALSE(screens->overlayShown());
    EXPECT_TRUE(screens->callsOf("AbrirRota").empty());
}

TEST_F(FullSyncTest, CompanySynchronizedBeforeGetsItsDocumentsFromItsMarkAndTheNewOneTheSharedTables)
{
    entrar();
    // Only company 10 gets a mark, so it counts as synchronized before and company 20 as never
    // synchronized.
    setMarca(10, "2024-02-01 00:00:00");
    Database& db = runtime->Dm().Conexao();
    // A print name set locally beforehand; the last check shows that receiving the company record
    // leaves it as it was.
    db.execute("insert into empresa_impressao (empresa_idpk, emi_nome_fantasia) values (10, 'Nome Proprio')");
    cloud.clearLog();
    ASSERT_TRUE(sinc().ReceberTudo());

    // Call 0 is company 10's product request, sent from its own mark in dd-MM-yyyy form; call 1 is
    // company 20's, sent from the catalogue's fixed start.
    EXPECT_EQ(parametro("Produto/Produto", "ultima_alteracao", 0), "01-02-2024 00:00:00");
    EXPECT_EQ(parametro("Produto/Produto", "ultima_alteracao", 1), "10-03-2004 10:00:30");
    // Sales, Pix charges and bank slips are each asked once, only for the company that had a mark.
    EXPECT_EQ(pedidos("Venda/Venda"), 1);
    EXPECT_EQ(parametro("Venda/Venda", "ultima_alteracao"), "01-02-2024 00:00:00");
    EXPECT_EQ(pedidos("Pix/Cobranca"), 1);
    EXPECT_EQ(pedidos("Boleto/Consultar"), 1);
    EXPECT_EQ(count("fila_impressao"), 1);
    // the shared tables come with the company never synchronized
    const auto r = rotas();
    // Searching for Empresa/Empresa after the first Compra/Compra finds the second company's first
    // request; Cidade/Cidade must come after it.
    const auto cidade = std::find(r.begin(), r.end(), "Cidade/Cidade");
    const auto segundaEmpresa =
        std::find(std::find(r.begin(), r.end(), "Compra/Compra"), r.end(), "Empresa/Empresa");
    // Both iterators point into the same vector, so > compares positions in the route list.
    EXPECT_TRUE(cidade > segundaEmpresa);
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_EQ(marca(20), kMarcaEsperada);
    EXPECT_EQ(scalar("select emi_nome_fantasia from empresa_impressao where empresa_idpk = 10").toString(),
              "Nome Proprio");
}

TEST_F(FullSyncTest, OfflineOnlyToastsAndAsksNothing)
{
    entrar();
    // With the fake service stopped, every request fails to connect.
    cloud.stop();
    const sync::RunResult r = sinc().ReceberTudo();
    EXPECT_FALSE(r);
    const auto toasts = screens->callsOf("ExibirMensagemAviso");
    ASSERT_EQ(toasts.size(), 1u);
    // One warning toast with the offline message; its four arguments are passed as text.
    EXPECT_EQ(toasts[0].args,
              (QStringList{"Dispositivo sem conexão de internet.", "erro", "TopCentro", "6"}));
    // marca gives "-" for a company with no mark, so the offline run stamped nothing.
    EXPECT_EQ(marca(10), "-");
}

TEST_F(FullSyncTest, RefusedLoginClearsTheCredentialsAndOpensTheSignInScreen)
{
    entrar();
    // The user's stored password is replaced with one the service refuses, and the open user is
    // reloaded so the run signs in with it.
    secrets.put(chaveSenhaUsuario("7"), "senha-antiga");
    ASSERT_TRUE(runtime->CarregarUsuarioAberto());
    cloud.clearLog();

    EXPECT_FALSE(sinc().ReceberTudo());

    // After the refusal the stored password is gone and the user is flagged as not authenticated.
    EXPECT_FALSE(secrets.get(chaveSenhaUsuario("7")).has_value());
    EXPECT_EQ(scalar("select autenticado from usuario_logado where usuario_idpk = 7").toInt(), 0);
    const auto rotasAbertas = screens->callsOf("AbrirRota");
    ASSERT_EQ(rotasAbertas.size(), 1u);
    // The sign-in screen is opened once, with an empty JSON object as its argument.
    EXPECT_EQ(rotasAbertas[0].args, (QStringList{"ROUTE/AUTENTICAR", "{}"}));
    // Only the login request was sent, so nothing was fetched.
    EXPECT_EQ(rotas(), std::vector<std::string>{"Login/Logar"});
    EXPECT_FALSE(screens->overlayShown());
}

TEST_F(FullSyncTest, ACompanyCutShortKeepsNoMarkWhileTheOthersAreStampedAndTheNextRunLosesNothing)
{
    entrar();
    // Four more products for company 10; the count of 5 at the end includes them.
    for (int i = 3; i <= 6; ++i)
        produtoNovo(i, 10, "Produto " + std::to_string(i));
    // A 502 with a non-JSON body on the product route cuts company 10's run short.
    cloud.addFault("Produto/Produto", fake::Fault::nonJson(502));
    const sync::RunResult r = sinc().ReceberTudo();
    EXPECT_FALSE(r);
    // Company 10 stays without a mark while company 20 is stamped, so one company's failure does
    // not hold back the others.
    EXPECT_EQ(marca(10), "-");
    EXPECT_EQ(marca(20), kMarcaEsperada);

    // The second run has no injected failure, and company 10, still unmarked, is fetched again in
    // full.
    ASSERT_TRUE(sinc().ReceberTudo());
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_EQ(scalar("select count(*) from produto where pro_empresa_idpk = 10").toInt(), 5);
}

TEST_F(FullSyncTest, AReloginRefusedDuringTheFirstCompanyLeavesEveryCompanysMarkWhereItWas)
{
    entrar();
    // Both companies start at the same mark, so a mark that moved would show.
    setMarca(10, "2024-03-02 00:00:00");
    setMarca(20, "2024-03-02 00:00:00");
    cloud.clearLog();
    // The run signs in from the login cache; the re-login its first refused
    // request asks for is refused, which leaves no token for the companies
    // after it.
    cloud.addFault("Empresa/Empresa", fake::Fault::unauthorized());
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada."})"));

    const sync::RunResult r = sinc().ReceberTudo();
    EXPECT_FALSE(r);
    // Only one re-login is attempted.
    EXPECT_EQ(pedidos("Login/Logar"), 1);
    // A single Empresa/Empresa call means the run stopped before the later company.
    EXPECT_EQ(pedidos("Empresa/Empresa"), 1); // nothing asked for the later company
    EXPECT_EQ(marca(10), "2024-03-02 00:00:00");
    EXPECT_EQ(marca(20), "2024-03-02 00:00:00");
}

TEST_F(FullSyncTest, LinkWithoutALocalCompanyIsSkipped)
{
    entrar();
    Database& db = runtime->Dm().Conexao();
    // Foreign keys are turned off only long enough to insert a link to company 999, which has no
    // local row, and are turned back on before the run.
    db.execute("pragma foreign_keys = off");
    db.execute(
        "insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk) values (99, 7, 999)");
    db.execute("pragma foreign_keys = on");
    // The run still succeeds: the orphan link is skipped and gets no mark.
    ASSERT_TRUE(sinc().ReceberTudo());
    EXPECT_EQ(marca(999), "-");
    EXPECT_EQ(marca(10), kMarcaEsperada);
}

} // namespace
} // namespace zk::test

// The incremental synchronization end to end: the open company's changed
// tables since its mark, the marks rule, a revoked company, and the run after
// a program update.
#include "core/session/secretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "orchestrator_fixture.h"
#include "support/named_rows.h"

#include <atomic>

namespace zk::test {
namespace {

// Fixture that starts every test signed in, with company 10 open and marked, and with the request
// log and screen calls cleared so each test sees only its own run.
class IncrementalSyncTest : public OrchestratorFixture
{
protected:
    void SetUp() override
    {
        OrchestratorFixture::SetUp();
        entrar();
        runtime->AbrirEmpresa("10");
        // With this mark, table requests must carry 02-03-2024 00:00:00.
        setMarca(10, "2024-03-02 00:00:00");
        cloud.clearLog();
        screens->clear();
    }
    void vendaNova()
    {
        // Sale 502 for company 10 is dated after the mark, so an incremental run has one sale to
        // fetch.
        cloud.addRecord("venda", Json::parse(R"({"ven_idpk": 502, "ven_empresa_idpk": 10, "ven_tipo": "venda",
            "ven_status": "Finalizada", "ven_numero": 502, "ven_cliente_nome": "Bia",
            "ven_data_venda": "06/03/2024 09:30:00", "ven_ultima_alteracao": "06/03/2024 09:30:00",
            "itens": []})"));
    }
    // The changed-tables answer, whatever the service holds.
    void tabelasAlteradas(const std::vector<std::string>& nomes)
    {
        // Builds a success answer with one ula_tabela entry per name and total_registros equal to
        // their count, then sets it on the list route, so the run sees exactly these names.
        Json registros = Json::array();
        for (const auto& n : nomes)
            registros.push_back({{"ula_tabela", n}});
        const Json answer = {{"status", "sucesso"},
                             {"mensagem", ""},
                             {"total_registros", registros.size()},
                             {"registros", registros}};
        cloud.addFault("UltimaAlteracao/Consultar", fake::Fault::answer(answer.dump()));
    }
};

TEST_F(IncrementalSyncTest, ChangedProductsAndSalesComeInOrderAndTheMarkTakesTheServiceClock)
{
    vendaNova();
    // true marks a run the user asked for; the tests pass false for the timer's runs, which show
    // no overlay and, offline, no error box.
    const sync::RunResult r = sinc().BuscarAlteracoes(QString(), true);
    ASSERT_TRUE(r) << r.reason.toStdString();

    // The clock comes first and the changed-table list second; only the listed tables follow.
    EXPECT_EQ(rotas(), (std::vector<std::string>{"Interno/ServidorDados", "UltimaAlteracao/Consultar",
                                                 "Usuario/Usuario", "Produto/Produto", "Venda/Venda"}));
    // Tables are asked for from the company's mark, not from day zero.
    EXPECT_EQ(cloud.requestsTo("Produto/Produto").at(0).param("ultima_alteracao"), "02-03-2024 00:00:00");
    // This run asks the screen to refresh.
    EXPECT_TRUE(sinc().AtualizarTela());
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_EQ(count("fila_impressao"), 1);
    // mid(0, 2) checks only the first two overlay texts.
    EXPECT_EQ(overlays().mid(0, 2), (QStringList{"Fazendo login...", "Buscando alterações..."}));
    const auto label = screens->callsOf("AtualizarUltimaSincronizacao");
    ASSERT_EQ(label.size(), 1u);
    // The label and the screens' stored date and time both take the new mark.
    EXPECT_EQ(label[0].args.value(0), kMarcaEsperada);
    EXPECT_EQ(screens->DataHoraUltimaSincronizacao().toString("yyyy-MM-dd HH:mm:ss"), kMarcaEsperada);
    // After the run the status is back to stopped.
    EXPECT_EQ(sinc().StatusSincronizacao(), sync::TStatusSincronizacao::stsParado);
}

TEST_F(IncrementalSyncTest, NothingChangedAsksOnlyTheClockAndTheListAndStillMovesTheMark)
{
    setMarca(10, "2024-03-09 00:00:00");
    // With an empty list no table route is called, yet the mark still moves.
    tabelasAlteradas({});
    ASSERT_TRUE(sinc().BuscarAlteracoes(QString(), false));
    EXPECT_EQ(rotas(), (std::vector<std::string>{"Interno/ServidorDados", "UltimaAlteracao/Consultar"}));
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_TRUE(overlays().isEmpty()); // the timer's run shows no overlay
}

TEST_F(IncrementalSyncTest, UnknownRepeatedAndPriceTableNamesFetchNothingMoreAndMoveTheMark)
{
    // tabela_preco, an unknown name and a repeated produto: the expected routes show parameters
    // and products fetched once each, and nothing for the other two names.
    tabelasAlteradas({"tabela_preco", "produto", "nao_existe", "produto", "sistema_integrado_parametro"});
    ASSERT_TRUE(sinc().BuscarAlteracoes(QString(), true));
    EXPECT_EQ(rotas(), (std::vector<std::string>{"Interno/ServidorDados", "UltimaAlteracao/Consultar",
                                                 "SistemaIntegrado/Parametro", "Produto/Produto"}));
    EXPECT_EQ(marca(10), kMarcaEsperada);
    // Receiving parameters raises AtualizarParametros; AtualizarTela stays down in this run even
    // though products were fetched.
    EXPECT_TRUE(sinc().AtualizarParametros());
    EXPECT_FALSE(sinc().AtualizarTela());
    tabelasAlteradas({});
    ASSERT_TRUE(sinc().BuscarAlteracoes(QString(), true));
    // A later run with nothing changed leaves the parameters flag raised.
    EXPECT_TRUE(sinc().AtualizarParametros()); // never cleared
}

TEST_F(IncrementalSyncTest, EachStepNamesItselfInTheOverlayInPlainPortuguese)
{
    tabelasAlteradas({"exclusao", "sistema_integrado_parametro"});
    ASSERT_TRUE(sinc().BuscarAlteracoes(QString(), true));
    // exclusao shows "Excluindo Registros..." and parameters show "Sincronizando parâmetros...",
    // in that order.
    EXPECT_EQ(overlays().mid(0, 4), (QStringList{"Fazendo login...", "Buscando alterações...",
                                                 "Excluindo Registros...", "Sincronizando parâmetros..."}));
}

TEST_F(IncrementalSyncTest, FirstMarkLeavesTheLabelEmpty)
{
    // Deleting config removes every mark, so the run starts from day zero.
    runtime->Dm().Conexao().execute("delete from config");
    ASSERT_TRUE(sinc().BuscarAlteracoes(QString(), true));
    // Day zero is sent as 30-12-1899 00:00:00.
    EXPECT_EQ(cloud.requestsTo("UltimaAlteracao/Consultar").at(0).param("ultima_alteracao"),
              "30-12-1899 00:00:00");
    EXPECT_EQ(marca(10), kMarcaEsperada); // the row is made for the company
    const auto label = screens->callsOf("AtualizarUltimaSincronizacao");
    ASSERT_EQ(label.size(), 1u);
    // The run that creates the mark sends an empty text to the label, although the mark itself is
    // stored.
    EXPECT_EQ(label[0].args.value(0), "");
}

TEST_F(IncrementalSyncTest, ExpiredTokensMidRunCostOneReloginAndTheRunGoesOn)
{
    vendaNova();
    // Every token the fake issued becomes invalid, so the run's next request is refused and one
    // re-login lets the run finish with its sale.
    cloud.expireTokens();
    ASSERT_TRUE(sinc().BuscarAlteracoes(QString(), true));
    EXPECT_EQ(pedidos("Login/Logar"), 1);
    EXPECT_EQ(marca(10), kMarcaEsperada);
    EXPECT_EQ(count("fila_impressao"), 1);
}

TEST_F(IncrementalSyncTest, ReloginRefusedMidRunSkipsTheRestAndKeepsTheMark)
{
    vendaNova();
    cloud.expireTokens();
    // The re-login gets an error status, so no token is left for the rest of the run.
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada."})"));
    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), true));
    // The sale route is never asked after the refused re-login.
    EXPECT_EQ(pedidos("Venda/Venda"), 0);
    EXPECT_EQ(marca(10), "2024-03-02 00:00:00");
}

// --- the service's clock ------------------------------------------------------------------

struct ClockCase
{
    // Case name, also used to print the test instance.
    const char* name;
    // Answer set on the service clock route.
    fake::Fault answer;
    // Mark the company is expected to hold after the run.
    const char* mark;
};
// Makes gtest print a case by its name.
void PrintTo(const ClockCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServiceClockTable : public IncrementalSyncTest, public ::testing::WithParamInterface<ClockCase>
{
};

TEST_P(ServiceClockTable, NewMarkIsTheServiceClockLessTenSecondsElseThisMachines)
{
    // Replaces the clock answer for this case only.
    cloud.addFault("Interno/ServidorDados", GetParam().answer);
    tabelasAlteradas({});
    ASSERT_TRUE(sinc().BuscarAlteracoes(QString(), false));
    EXPECT_EQ(marca(10), GetParam().mark);
}

// Worked example: the service says 10/03/2024 10:00:00 and the mark becomes 2024-03-10 09:59:50,
// ten seconds earlier; an impossible date, ISO text, a server error or an HTML page all lead to
// the same other mark, 2024-03-10 10:00:20.
const ClockCase kClockCases[] = {
    {"ServiceClock", fake::Fault::answer(R"({"status":"sucesso","data_hora":"10/03/2024 10:00:00"})"),
     "2024-03-10 09:59:50"},
    {"ImpossibleDate", fake::Fault::answer(R"({"status":"sucesso","data_hora":"31/02/2024 10:00:00"})"),
     "2024-03-10 10:00:20"},
    {"IsoText", fake::Fault::answer(R"({"status":"sucesso","data_hora":"2024-03-10T10:00:00"})"),
     "2024-03-10 10:00:20"},
    {"ServerError", fake::Fault::serverError(), "2024-03-10 10:00:20"},
    {"HtmlPage", fake::Fault::nonJson(), "2024-03-10 10:00:20"},
};
// RowName{} names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Clock, ServiceClockTable, ::testing::ValuesIn(kClockCases), RowName{});

// --- failures in the middle of a run ----------------------------------------------------------

// Every changed table the incremental run knows, with its route.
struct Tabela
{
    const char* nome;
    const char* rota;
};
// Pairs each table name the list can give with the route the run must call for it; the failure
// table below is built from these rows.
const Tabela kTabelas[] = {
    {"exclusao", "Exclusao/Consultar"},
    {"cidade", "Cidade/Cidade"},
    {"empresa", "Empresa/Empresa"},
    {"relatorio_empresa", "Relatorio/Modelo"},
    {"usuario_empresa", "Usuario/Usuario"},
    {"sistema_integrado_parametro", "SistemaIntegrado/Parametro"},
    {"categoria", "ProdutoCategoria/Consultar"},
    {"produto_origem", "ProdutoOrigem/ProdutoOrigem"},
    {"produto_unidade", "ProdutoUnidade/ProdutoUnidade"},
    {"produto", "Produto/Produto"},
    {"produto_adicional", "ProdutoAdicional/Consultar"},
    {"produto_adicional_item", "ProdutoAdicional/Item"},
    {"produto_pacote_barra", "ProdutoPacoteBarra/ProdutoPacoteBarra"},
    {"compra", "Compra/Compra"},
    {"venda", "Venda/Venda"},
    {"nota_fiscal", "NotaFiscal/NotaFiscal"},
    {"financeiro_movimento_pix", "Pix/Cobranca"},
    {"financeiro_movimento_boleto", "Boleto/Consultar"},
};

struct FaultCase
{
    // Instance name; table names have their underscores removed when it is built.
    std::string name;
    std::string route;
    // Injected failure set on the route before the run.
    fake::Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name << " on " << c.route;
}

class MidRunFaultTable : public IncrementalSyncTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    // Makes the list route name every table in kTabelas, so every route is part of the run.
    void todasAlteradas()
    {
        std::vector<std::string> nomes;
        for (const Tabela& t : kTabelas)
            nomes.push_back(t.nome);
        tabelasAlteradas(nomes);
    }
};

TEST_P(MidRunFaultTable, MarkStaysAndTheNextRunLosesNothing)
{
    filters.notaFiscal = true;
    // A new sale and four new products give the retry something that a lost page or record would
    // show in the counts.
    vendaNova();
    for (int i = 3; i <= 6; ++i)
        produtoNovo(i, 10, "Produto " + std::to_string(i));
    // A fault of the list itself comes before the list it would answer.
    cloud.addFault(GetParam().route, GetParam().fault);
    todasAlteradas();

    const sync::RunResult r = sinc().BuscarAlteracoes(QString(), false);
    // Any injected failure fails the run with a reason, keeps the old mark, returns the status to
    // stopped, and shows no error box, since this is the timer's run.
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(marca(10), "2024-03-02 00:00:00");
    EXPECT_EQ(sinc().StatusSincronizacao(), sync::TStatusSincronizacao::stsParado);
    EXPECT_TRUE(screens->callsOf("MostrarErro").empty());

    // Without the failures, the rerun starts again from the unchanged mark.
    cloud.clearFaults();
    todasAlteradas();
    const sync::RunResult again = sinc().BuscarAlteracoes(QString(), false);
    ASSERT_TRUE(again) << again.reason.toStdString();
    EXPECT_EQ(marca(10), kMarcaEsperada);
    // All five of company 10's products are present after the rerun.
    EXPECT_EQ(scalar("select count(*) from produto where pro_empresa_idpk = 10").toInt(), 5);
    EXPECT_EQ(count("fila_impressao"), 1); // once, whatever the first run got
}

std::vector<FaultCase> faultCases()
{
    // times(2) applies the failure to two requests to the route.
    std::vector<FaultCase> cases = {
        {"ListHtmlPage", "UltimaAlteracao/Consultar", fake::Fault::nonJson(502)},
        {"ListServerError", "UltimaAlteracao/Consultar", fake::Fault::serverError()},
        {"ListCutConnection", "UltimaAlteracao/Consultar", fake::Fault::closeConnection().times(2)},
        {"ProductsShortPage", "Produto/Produto", fake::Fault::truncatedPage()},
        {"ProductsRefusedTwice", "Produto/Produto", fake::Fault::unauthorized().times(2)},
        {"ListFailureStatusWithSuccessBody", "UltimaAlteracao/Consultar", fake::Fault::statusOnAnswer(500)},
    };
    // Four failures per table route; for example produto_adicional_item gives
    // produtoadicionalitemHtmlPage, and the table has 6 + 18 × 4 = 78 cases in all.
    for (const Tabela& t : kTabelas) {
        std::string name = t.nome;
        // std::erase removes every '_' from the name.
        std::erase(name, '_');
        cases.push_back({name + "HtmlPage", t.rota, fake::Fault::nonJson(502)});
        cases.push_back({name + "ServerError", t.rota, fake::Fault::serverError()});
        cases.push_back({name + "CutConnection", t.rota, fake::Fault::closeConnection().times(2)});
        cases.push_back({name + "FailureStatusWithSuccessBody", t.rota, fake::Fault::statusOnAnswer(503)});
    }
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Faults, MidRunFaultTable, ::testing::ValuesIn(faultCases()), RowName{});

// --- a company the user may no longer open ---------------------------------------------------

TEST_F(IncrementalSyncTest, RevokedAccessAnsweredNoKeepsEverything)
{
    // The fake no longer lets the user open company 10.
    cloud.revokeAccess(kEmail, 10);
    // The discard question will be answered no.
    screens->responderPerguntas({false});
    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), true));
    const auto perguntas = screens->callsOf("Perguntar");
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].args.value(0), "Sem permissão de acesso a empresa!\r\n\r\nDeseja descartá-la?");
    EXPECT_EQ(perguntas[0].args.value(1), "Aviso");
    // Declining keeps the link and the old mark.
    EXPECT_EQ(scalar("select count(*) from usuario_empresa where use_empresa_idpk = 10").toInt(), 1);
    EXPECT_EQ(marca(10), "2024-03-02 00:00:00");
}

TEST_F(IncrementalSyncTest, RevokedAccessAnsweredYesRemovesTheLinkAndLoadsTheNextCompanyOnceTheGateOpens)
{
    cloud.revokeAccess(kEmail, 10);
    screens->responderPerguntas({true});
    // The callback counts its loads and records whether the status was stopped when it ran.
    std::atomic<int> cargas{0};
    std::atomic<bool> portaAberta{false};
    sinc().setCarregarEmpresa([&] {
        ++cargas;
        portaAberta = sinc().StatusSincronizacao() == sync::TStatusSincronizacao::stsParado;
    });
    // The test takes the gate as a user call, so the company load has to wait until it is
    // released.
    sync::SyncGate::Hold vez = sinc().IniciarSincronizacao(sync::TSincronizador::Chamada::Usuario);
    ASSERT_TRUE(vez);

    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), true));
    EXPECT_EQ(scalar("select count(*) from usuario_empresa where use_empresa_idpk = 10").toInt(), 0);
    // After the discard the open company becomes 20, the user's other link.
    EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk, "20");
    EXPECT_EQ(marca(10), "2024-03-02 00:00:00");
    EXPECT_EQ(cargas.load(), 0); // not while the caller still holds the gate

    // Releasing the hold runs the deferred load once, with the status already stopped.
    vez.reset();
    EXPECT_EQ(cargas.load(), 1);
    EXPECT_TRUE(portaAberta.load());
}

TEST_F(IncrementalSyncTest, DiscardingTheLastCompanyLeavesTheUserWithoutOne)
{
    // Removing the link to company 20 makes company 10 the user's only company.
    runtime->Dm().Conexao().execute("delete from usuario_empresa where use_empresa_idpk = 20");
    cloud.revokeAccess(kEmail, 10);
    screens->responderPerguntas({true});
    int cargas = 0;
    sinc().setCarregarEmpresa([&] { ++cargas; });
    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), true));
    // The open company is cleared in the session and set to null in usuario_logado.
    EXPECT_EQ(runtime->Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk, "");
    EXPECT_TRUE(scalar("select empresa_aberta_idpk from usuario_logado where usuario_idpk = 7").isNull());
    EXPECT_TRUE(screens->callsOf("MostrarErro").empty());
    // The load callback still runs once even with no company left.
    EXPECT_EQ(cargas, 1);
}

// --- no connection ------------------------------------------------------------------------------

TEST_F(IncrementalSyncTest, OfflineTimerTicksShowOneToastPerOutageAndNoBox)
{
    cloud.stop();
    // Two timer runs during one outage give a single toast and no error box.
    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), false));
    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), false));
    EXPECT_TRUE(screens->callsOf("MostrarErro").empty());
    EXPECT_EQ(screens->callsOf("ExibirMensagemAviso").size(), 1u);

    EXPECT_FALSE(sinc().BuscarAlteracoes(QString(), true)); // a user's action gets the box
    EXPECT_EQ(screens->callsOf("MostrarErro").size(), 1u);
}

} // namespace
} // namespace zk::test

// Every download client against the fake service: the request each one
// sends (route, parameters in order, headers of its style), and each kind of
// failed answer, per resource, read back from the request log.
#include "core/base/device.h"
#include "core/store/transaction.h"
#include "download_fixture.h"
#include "sync/boleto.h"
#include "sync/categoria.h"
#include "sync/cidade.h"
#include "sync/compra.h"
#include "sync/empresa.h"
#include "sync/pixcobranca.h"
#include "sync/produto.h"
#include "sync/produtoadicionais.h"
#include "sync/produtoorigem.h"
#include "sync/produtopacotebarra.h"
#include "sync/produtounidade.h"
#include "sync/tabelapreco.h"
#include "sync/usuarioempresa.h"

#include <functional>

namespace zk::test {
namespace {

using sync::RetryWay;
using sync::RunResult;

// One row of the parameter table. The same set of tests runs against every download client through
// the type-erased run and setTimeout functions.
struct Resource
{
    const char* name;
    // A reference to the route object returned by the client's route(); the tests read the
    // resource, params, page size and header style from it.
    const sync::DownloadRoute& route;
    std::function<RunResult(sync::TSincronizacao&)> run;
    std::function<void(sync::TSincronizacao&, int ms)> setTimeout;
    const char* fakeTable; // where the fake keeps the record (empty: already seeded)
    const char* localTable;
    // This is null for "empresa" and "usuario_empresa", whose rows are seeded already. The "no
    // status" case uses null to answer with an empty registros array.
    Json record; // one record of company 10
};

// gtest calls this to print a parameter, so failures show the resource name instead of raw bytes.
void PrintTo(const Resource& r, std::ostream* os)
{
    *os << r.name;
}

// Binds the client type so each table entry sets the stall timeout on its own client of the given
// hub.
template <class Client> std::function<void(sync::TSincronizacao&, int)> timeoutOf()
{
    return [](sync::TSincronizacao& hub, int ms) {
        stallTimeoutUntilRelogin(hub.client<Client>(), hub, ms);
    };
}

// Built once as a function-local static. The Resource references and ValuesIn copies therefore
// rely on storage that outlives every test.
const std::vector<Resource>& resources()
{
    using namespace sync;
    static const std::vector<Resource> all = {
        {"produto", TProduto::route(), [](TSincronizacao& h) { return h.client<TProduto>().get(); },
         timeoutOf<TProduto>(), "produto", "produto",
         Json::parse(
             R"({"pro_idpk": 1, "pro_empresa_idpk": 10, "pro_descricao": "Arroz", "pro_inativo": 1})")},
        {"tabela_preco", TTabelaPreco::route(),
         [](TSincronizacao& h) { return h.client<TTabelaPreco>().Get(); }, timeoutOf<TTabelaPreco>(),
         "tabela_preco", "tabela_preco",
         Json::parse(R"({"tap_idpk": 1, "tap_empresa_idpk": 10, "tap_descricao": "Atacado"})")},
        {"empresa", TEmpresa::route(), [](TSincronizacao& h) { return h.client<TEmpresa>().Get(); },
         timeoutOf<TEmpresa>(), "", "empresa", Json()},
        {"usuario_empresa", TUsuarioEmpresa::route(),
         [](TSincronizacao& h) { return h.client<TUsuarioEmpresa>().get(); }, timeoutOf<TUsuarioEmpresa>(),
         "", "usuario_empresa", Json()},
        {"produto_unidade", TProdutoUnidade::route(),
         [](TSincronizacao& h) { return h.client<TProdutoUnidade>().get(); }, timeoutOf<TProdutoUnidade>(),
         "produto_unidade", "produto_unidade",
         Json::parse(
             R"({"pru_idpk": 1, "pru_empresa_idpk": 10, "pru_descricao": "UNIDADE", "pru_sigla": "UN"})")},
        {"produto_origem", TProdutoOrigem::route(),
         [](TSincronizacao& h) { return h.client<TProdutoOrigem>().get(); }, timeoutOf<TProdutoOrigem>(),
         "produto_origem", "produto_origem",
         Json::parse(R"({"pro_codigo": 0, "pro_descricao": "Nacional"})")},
        {"produto_pacote_barra", TProdutoPacoteBarra::route(),
         [](TSincronizacao& h) { return h.client<TProdutoPacoteBarra>().get(); },
         timeoutOf<TProdutoPacoteBarra>(), "produto_pacote_barra", "produto_pacote_barra",
         Json::parse(R"({"pcb_idpk": 1, "pcb_empresa_idpk": 10, "pcb_produto_idpk": 99,
                         "pcb_produto_unidade_idpk": 98, "pcb_cod_barra": "17891234567892"})")},
        {"categoria", TCategoria::route(), [](TSincronizacao& h) { return h.client<TCategoria>().Get(); },
         timeoutOf<TCategoria>(), "produto_categoria", "produto_categoria",
         Json::parse(R"({"prc_idpk": 1, "prc_empresa_idpk": 10, "prc_descricao": "Mercearia"})")},
        {"compra", TCompra::route(), [](TSincronizacao& h) { return h.client<TCompra>().Get(); },
         timeoutOf<TCompra>(), "compra", "compra",
         Json::parse(
             R"({"com_idpk": 1, "com_empresa_idpk": 10, "com_data": "03/01/2026", "com_status": "L"})")},
        {"financeiro_movimento_boleto", TFinanceiroMovimentoBoleto::route(),
         [](TSincronizacao& h) { return h.client<TFinanceiroMovimentoBoleto>().Get(); },
         timeoutOf<TFinanceiroMovimentoBoleto>(), "financeiro_movimento_boleto",
         "financeiro_movimento_boleto",
         Json::parse(R"({"fmb_idpk": 1, "fmb_empresa_idpk": 10, "fmb_link_url": "https://b.test/1.pdf"})")},
        {"financeiro_movimento_pix", TFinanceiroMovimentoPixCobranca::route(),
         [](TSincronizacao& h) { return h.client<TFinanceiroMovimentoPixCobranca>().Get(); },
         timeoutOf<TFinanceiroMovimentoPixCobranca>(), "financeiro_movimento_pix", "financeiro_movimento_pix",
         Json::parse(R"({"fmp_idpk": 1, "fmp_empresa_idpk": 10, "fmp_cobranca_gerada_por": 1,
                         "fmp_link_url": "https://p.test/1.pdf"})")},
        {"cidade", TCidade::route(), [](TSincronizacao& h) { return h.client<TCidade>().get(); },
         timeoutOf<TCidade>(), "cidade", "cidade",
         Json::parse(
             R"({"cid_idpk": 4106902, "cid_cidade": "Curitiba", "cid_uf": "PR", "cid_pais_idpk": 1058})")},
        {"produto_adicional", TProdutoAdicionais::routeGrupos(),
         [](TSincronizacao& h) { return h.client<TProdutoAdicionais>().GetGrupoAdicionais(); },
         timeoutOf<TProdutoAdicionais>(), "produto_adicional", "produto_adicional",
         Json::parse(R"({"pra_idpk": "a1", "pra_empresa_idpk": 10, "pra_data_insercao": "02/01/2026 08:00:00",
                         "pra_nome": "Embalagem"})")},
        {"produto_adicional_item", TProdutoAdicionais::routeItens(),
         [](TSincronizacao& h) { return h.client<TProdutoAdicionais>().GetItensAdicionais(); },
         timeoutOf<TProdutoAdicionais>(), "produto_adicional_item", "produto_adicional_item",
         Json::parse(R"({"pai_idpk": "b1", "pai_empresa_idpk": 10, "pai_data_insercao": "02/01/2026 08:00:00",
                         "pai_produto_idpk": 1, "pai_nome": "Laço"})")},
    };
    return all;
}

class DownloadsTest : public DownloadFixture, public ::testing::WithParamInterface<Resource>
{
protected:
    void SetUp() override
    {
        DownloadFixture::SetUp();
        const Resource& r = GetParam();
        // The fake is seeded with the one company-10 record only when fakeTable is non-empty. The
        // first character is tested, not the pointer.
        if (*r.fakeTable)
            cloud.setRecords(r.fakeTable, Json::array({r.record}));
    }
    RunResult run() { return GetParam().run(*hub); }
    // This counts logged requests to this resource's route only, so logins and other routes are
    // excluded.
    size_t sent() { return requestsTo(GetParam().route.resource).size(); }
    int stored() { return count(GetParam().localTable); }
};

// Exactly one GET is expected. Its parameter names must appear in the order of route.params, and
// each value must follow its QueryValue kind.
TEST_P(DownloadsTest, SendsItsRouteWithTheParametersInOrderAndTheHeadersOfItsStyle)
{
    const sync::DownloadRoute& route = GetParam().route;
    ASSERT_TRUE(run());
    EXPECT_GE(stored(), 1);
    auto requests = requestsTo(route.resource);
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    std::vector<std::string> names;
    for (const auto& p : route.params)
        names.push_back(p.name);
    EXPECT_EQ(r.paramNames(), names);
    for (const auto& p : route.params) {
        SCOPED_TRACE(p.name);
        switch (p.value) {
        case sync::QueryValue::Empresa:
            EXPECT_EQ(r.param(p.name), "10");
            break;
        case sync::QueryValue::UltimaAlteracao:
            EXPECT_EQ(r.param(p.name), "30-12-1899 00:00:00");
            break;
        case sync::QueryValue::RegistroInicial:
            EXPECT_EQ(r.param(p.name), "0");
            break;
        case sync::QueryValue::QtdeRegistros:
            EXPECT_EQ(r.param(p.name), std::to_string(route.pageSize));
            break;
        case sync::QueryValue::TotalRegistros:
            EXPECT_EQ(r.param(p.name), "S");
            break;
        case sync::QueryValue::DispositivoToken:
            EXPECT_EQ(r.param(p.name), ObterTokenDispositivo().toStdString());
            break;
        case sync::QueryValue::Fixed:
            EXPECT_EQ(r.param(p.name), p.fixed);
            break;
        }
    }
    // The expected header is rebuilt from the hub's current token. Routes without bearer must send
    // no Authorization header at all.
    const std::string bearer = "Bearer " + hub->Token().toStdString();
    if (route.bearer)
        EXPECT_EQ(r.header("Authorization").value_or(""), bearer);
    else
        EXPECT_FALSE(r.header("Authorization"));
    // Builder-style requests send Accept json, plus Accept-Charset exactly when charsetUtf8 is
    // set. Other styles send neither Accept nor Content-Type.
    if (route.style == sync::RequestStyle::Builder) {
        EXPECT_EQ(r.header("Accept").value_or(""), "application/json");
        EXPECT_EQ(r.header("Accept-Charset").has_value(), route.charsetUtf8);
    } else {
        EXPECT_FALSE(r.header("Accept"));
        EXPECT_FALSE(r.header("Content-Type"));
    }
    // The download must leave foreign keys enabled.
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST_P(DownloadsTest, EachFailedAnswerEndsTheRunAsTheResourcesRetryWayAllows)
{
    const sync::DownloadRoute& route = GetParam().route;
    // For routes whose retry way is not Repeat401, a stall or a closed connection is expected to
    // cause one re-login and a second request, after which the run completes. Repeat401 routes
    // stop after the first request.
    const bool on0 = route.retry != RetryWay::Repeat401;
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        bool complete;
        size_t requests;
        size_t logins;
    };
    // Trace of the 401 cases. One 401 gives 2 requests, 1 login and completion. A 401 that always
    // recurs gives the same counts but fails, so the client retries only once. A refused re-login
    // gives 1 request, 1 login and failure.
    const Case cases[] = {
        {"html page", [&] { cloud.addFault(route.resource, fake::Fault::nonJson(502)); }, false, 1, 0},
        {"server error", [&] { cloud.addFault(route.resource, fake::Fault::serverError()); }, false, 1, 0},
        {"server error with a success body",
         [&] { cloud.addFault(route.resource, fake::Fault::statusOnAnswer(500)); }, false, 1, 0},
        {"erro envelope",
         [&] {
             cloud.addFault(route.resource, fake::Fault::answer(R"({"status":"erro","mensagem":"Falhou."})"));
         },
         false, 1, 0},
        {"no registros",
         [&] {
             cloud.addFault(route.resource,
                            fake::Fault::answer(R"({"status":"sucesso","total_registros":1})"));
         },
         false, 1, 0},
        {"no status",
         [&] {
             // The record is echoed without a status. The run may complete only if the route does
             // not need a "sucesso" status.
             cloud.addFault(route.resource,
                            fake::Fault::answer(GetParam().record.is_null()
                                                    ? R"({"registros":[]})"
                                                    : R"({"registros":[)" + GetParam().record.dump() + "]}"));
         },
         !route.needsSuccess, 1, 0},
        {"one 401", [&] { cloud.addFault(route.resource, fake::Fault::unauthorized()); }, true, 2, 1},
        {"401 for ever", [&] { cloud.addFault(route.resource, fake::Fault::unauthorized().always()); }, false,
         2, 1},
        {"no answer in time",
         [&] {
             GetParam().setTimeout(*hub, kStallTimeoutMs);
             cloud.addFault(route.resource, fake::Fault::stall());
         },
         on0, size_t(on0 ? 2 : 1), size_t(on0 ? 1 : 0)},
        {"connection closed", [&] { cloud.addFault(route.resource, fake::Fault::closeConnection()); }, on0,
         size_t(on0 ? 2 : 1), size_t(on0 ? 1 : 0)},
        {"re-login refused",
         [&] {
             cloud.addFault(route.resource, fake::Fault::unauthorized());
             cloud.addFault("Login/Logar",
                            fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada."})"));
         },
         false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Logging in on every case restores the token, which the "re-login refused" case leaves
        // unusable.
        login();
        {
            ForeignKeysOff foreignKeysOff(db()); // empresa refers to a table the schema lacks
            db().execute(QStringLiteral("delete from %1").arg(GetParam().localTable));
        }
        cloud.clearFaults();
        c.arrange();
        // The log is cleared after arranging, so the request and login counts cover only this run.
        cloud.clearLog();
        const RunResult r = run();
        EXPECT_EQ(bool(r), c.complete) << r.reason.toStdString();
        // A run completes exactly when it reports no reason.
        EXPECT_EQ(r.reason.isEmpty(), c.complete);
        EXPECT_EQ(sent(), c.requests);
        EXPECT_EQ(requestsTo("Login/Logar").size(), c.logins);
        // The "no status" answer carries the record, so its stored count is left unchecked
        // whichever way the run ends.
        if (!c.complete && std::string(c.name) != "no status") {
            EXPECT_EQ(stored(), 0);
        }
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        // The timeout set by the stall case is undone with 0 before the next case.
        GetParam().setTimeout(*hub, 0);
    }
}

// A paged route given a truncated page must fail with a reason mentioning the announced total.
// Routes with pageSize 0 are skipped.
TEST_P(DownloadsTest, AShortPageLeavesAPagedRunIncomplete)
{
    const sync::DownloadRoute& route = GetParam().route;
    if (route.pageSize == 0)
        GTEST_SKIP() << "unpaged: the answer announces no total";
    cloud.addFault(route.resource, fake::Fault::truncatedPage());
    const RunResult r = run();
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("anunciados"))) << r.reason.toStdString();
}

// Each instance is named after the resource, so filters and failure output read like
// "EveryResource/DownloadsTest.X/produto".
INSTANTIATE_TEST_SUITE_P(EveryResource, DownloadsTest, ::testing::ValuesIn(resources()),
                         [](const ::testing::TestParamInfo<Resource>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace zk::test

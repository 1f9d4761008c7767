// The special rules of the download clients other than products: nested
// records, the device's "padrao" column, purchase items, skipped ids, the
// country row of cities, text keys, and the pages a "repeat" client asks
// again.
#include "core/store/transaction.h"
#include "download_fixture.h"
#include "sync/boleto.h"
#include "sync/cidade.h"
#include "sync/compra.h"
#include "sync/pixcobranca.h"
#include "sync/produtoadicionais.h"
#include "sync/produtopacotebarra.h"
#include "sync/tabelapreco.h"
#include "sync/usuarioempresa.h"

namespace zk::test {
namespace {

using sync::RunResult;

class DownloadRulesTest : public DownloadFixture
{
protected:
    std::vector<std::string> starts(const char* route)
    {
        std::vector<std::string> out;
        for (const auto& r : requestsTo(route))
            out.push_back(r.param("registro_inicial").value_or("?"));
        return out;
    }
};

// The exception 40 carries its own company 99 and table 98, and exception 41 carries neither. The
// expected "40:10:4:25.9,41:10:4:7.5" shows that both nested rows take company 10 and table 4 from
// the enclosing tabela_preco record, whatever they sent themselves.
TEST_F(DownloadRulesTest, PriceExceptionsTakeTheCompanyAndTableOfTheirTable)
{
    cloud.setRecords("tabela_preco", Json::parse(R"([
        {"tap_idpk": 4, "tap_empresa_idpk": 10, "tap_descricao": "Atacado",
         "tabela_preco_excecao": [{"tpe_idpk": 40, "tpe_produto_idpk": 1, "tpe_preco": 25.9,
                                   "tpe_empresa_idpk": 99, "tpe_tabela_preco_idpk": 98},
                                  {"tpe_idpk": 41, "tpe_produto_idpk": 2, "tpe_preco": 7.5}]}])"));
    ASSERT_TRUE(hub->client<sync::TTabelaPreco>().Get());
    // group_concat runs over a subquery ordered by key, so the joined string has one stable order
    // to compare against.
    EXPECT_EQ(text(QStringLiteral("select group_concat(tpe_idpk || ':' || tpe_empresa_idpk || ':' || "
                                  "tpe_tabela_preco_idpk || ':' || tpe_preco, ',') from (select * from "
                                  "tabela_preco_excecao order by tpe_idpk)")),
              QStringLiteral("40:10:4:25.9,41:10:4:7.5"));
}

TEST_F(DownloadRulesTest, UserLinksAreTheDevicesNewLinksNotDefaultAndTheOpenUsersLinkDefault)
{
    // One scenario of the device's "padrao" rule. The cloud always sends "S" for link 1 (user 7)
    // and "" for link 3 (user 8).
    struct Case
    {
        const char* name;
        const char* openUser; // nullptr: none known
        const char* expected; // "use_idpk:padrao" in key order
    };
    // Trace of the cases. With user 7 open, its link 1 becomes "S" and link 3 "N". With user 8
    // open, link 3 becomes "S" and the cloud's "S" on link 1 turns into "N". With no open user,
    // both links are stored "N".
    const Case cases[] = {
        {"open user's link becomes the default", "7", "1:S,3:N"},
        {"another user open changes nothing of ours", "8", "1:N,3:S"},
        {"no open user", nullptr, "1:N,3:N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ForeignKeysOff foreignKeysOff(db());
            db().execute(QStringLiteral("delete from usuario_empresa"));
            db().execute(QStringLiteral("delete from usuario"));
        }
        // Without clearing, the canned answer queued by the previous case could still be served.
        cloud.clearFaults();
        cloud.addFault("Usuario/Usuario", fake::Fault::answer(R"({"status":"sucesso","registros":[
            {"use_idpk": 1, "use_usuario_idpk": 7, "use_empresa_idpk": 10, "padrao": "S",
             "usuario": {"usu_idpk": 7, "usu_nome": "Ana", "usu_email": "ana@mercado.test",
                         "usu_senha": "$2y$10$segredo", "usu_renovar_senha_token": "abc"}},
            {"use_idpk": 3, "use_usuario_idpk": 8, "use_empresa_idpk": 10, "padrao": "",
             "usuario": {"usu_idpk": 8, "usu_nome": "Bia", "usu_email": "bia@mercado.test"}}]})"));
        auto& client = hub->client<sync::TUsuarioEmpresa>();
        const char* open = c.openUser;
        // An empty std::function stands for "no open user". The lambda captures the C string,
        // which lives in the static case table.
        client.setUsuarioAberto(open ? std::function<QString()>([open] { return QString::fromLatin1(open); })
                                     : std::function<QString()>());
        ASSERT_TRUE(client.get());
        EXPECT_EQ(
            text(QStringLiteral("select group_concat(use_idpk || ':' || padrao, ',') from (select * from "
                                "usuario_empresa order by use_idpk)")),
            QString::fromLatin1(c.expected));
        // Both nested "usuario" records are stored from the link records.
        EXPECT_EQ(count("usuario"), 2);
        // User 7 arrives with usu_senha and usu_renovar_senha_token, yet neither column may hold a
        // value after the download.
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from usuario where usu_senha is not null or "
                                             "usu_renovar_senha_token is not null"))
                      .toInt(),
                  0);
    }
}

// The local link 2 is already the default ("S"). The cloud resends it with padrao "N" and
// use_status "I". The expected "SI" shows that padrao keeps the device's value while use_status
// takes the cloud's.
TEST_F(DownloadRulesTest, ALinkKeepsTheDevicesDefaultWhenDownloadedAgain)
{
    {
        ForeignKeysOff foreignKeysOff(db());
        db().execute(
            QStringLiteral("insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk, "
                           "padrao) values (2, 8, 10, 'S')"));
    }
    cloud.addFault("Usuario/Usuario", fake::Fault::answer(R"({"status":"sucesso","registros":[
        {"use_idpk": 2, "use_usuario_idpk": 8, "use_empresa_idpk": 10, "padrao": "N", "use_status": "I"}]})"));
    ASSERT_TRUE(hub->client<sync::TUsuarioEmpresa>().get());
    EXPECT_EQ(text(QStringLiteral("select padrao || use_status from usuario_empresa where use_idpk = 2")),
              QStringLiteral("SI"));
}

TEST_F(DownloadRulesTest, PurchaseItemsAreReplacedOnlyByAPurchaseThatBringsItems)
{
    struct Case
    {
        const char* name;
        const char* itens;    // the member as sent, or nullptr for none
        const char* expected; // stored item ids of purchase 1
    };
    const Case cases[] = {
        {"two items replace the stored ones",
         R"([{"coi_idpk": 11, "coi_compra_idpk": 1, "coi_quantidade": 2},
             {"coi_idpk": 12, "coi_compra_idpk": 1, "coi_quantidade": 3}])",
         "11,12"},
        {"an empty array keeps them", "[]", "5,6"},
        {"no array keeps them", nullptr, "5,6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ForeignKeysOff foreignKeysOff(db());
            db().execute(QStringLiteral("delete from compra_item"));
            db().execute(
                QStringLiteral("insert into compra_item (coi_idpk, coi_compra_idpk) values (5, 1), (6, 1), "
                               "(7, 2)"));
        }
        // Purchase 1 already has items 5 and 6 stored, and purchase 2 has item 7. The "itens"
        // member is attached only when the case supplies one.
        Json compra = {
            {"com_idpk", 1}, {"com_empresa_idpk", 10}, {"com_data", "03/01/2026"}, {"com_status", "L"}};
        if (c.itens)
            compra["itens"] = Json::parse(c.itens);
        cloud.setRecords("compra", Json::array({compra}));
        ASSERT_TRUE(hub->client<sync::TCompra>().Get());
        EXPECT_EQ(
            text(QStringLiteral("select group_concat(coi_idpk, ',') from (select coi_idpk from compra_item "
                                "where coi_compra_idpk = 1 order by coi_idpk)")),
            QString::fromLatin1(c.expected));
        // Purchase 2 is not in the answer, so its item 7 survives every case. Replacement touches
        // only purchases that came down.
        EXPECT_EQ(count("compra_item where coi_compra_idpk = 2"), 1);
    }
}

// Expected counts: of boletos with ids 1, 0, null and missing, only 1 is stored. Pix 0 is dropped,
// and pix 2 never arrives. Only the city with a nonzero id is stored. None of the skipped records
// may produce a logged failure.
TEST_F(DownloadRulesTest, ChargesAndCitiesWithoutAnIdAreSkippedWithoutALog)
{
    cloud.setRecords("financeiro_movimento_boleto", Json::parse(R"([
        {"fmb_idpk": 1, "fmb_empresa_idpk": 10}, {"fmb_idpk": 0, "fmb_empresa_idpk": 10},
        {"fmb_idpk": null, "fmb_empresa_idpk": 10}, {"fmb_empresa_idpk": 10}])"));
    cloud.setRecords("financeiro_movimento_pix", Json::parse(R"([
        {"fmp_idpk": 1, "fmp_empresa_idpk": 10, "fmp_cobranca_gerada_por": 1},
        {"fmp_idpk": 0, "fmp_empresa_idpk": 10, "fmp_cobranca_gerada_por": 1},
        {"fmp_idpk": 2, "fmp_empresa_idpk": 10, "fmp_cobranca_gerada_por": 2}])"));
    cloud.setRecords("cidade", Json::parse(R"([
        {"cid_idpk": 4106902, "cid_cidade": "Curitiba", "cid_pais_idpk": 1058}, {"cid_idpk": 0, "cid_pais_idpk": 1058},
        {"cid_cidade": "Sem id", "cid_pais_idpk": 1058}])"));
    ASSERT_TRUE(hub->client<sync::TFinanceiroMovimentoBoleto>().Get());
    ASSERT_TRUE(hub->client<sync::TFinanceiroMovimentoPixCobranca>().Get());
    ASSERT_TRUE(hub->client<sync::TCidade>().get());
    EXPECT_EQ(count("financeiro_movimento_boleto"), 1);
    EXPECT_EQ(count("financeiro_movimento_pix"), 1); // the service filtered the other
    // The pix client filters in its request. The fake applies this where clause, which is why the
    // record with fmp_cobranca_gerada_por 2 is absent.
    EXPECT_EQ(requestsTo("Pix/Cobranca").at(0).param("where"), "fmp_cobranca_gerada_por = 1");
    EXPECT_EQ(count("cidade"), 1);
    // Storing a city also leaves a pais row for its cid_pais_idpk.
    EXPECT_EQ(text(QStringLiteral("select pai_descricao from pais where pai_idpk = 1058")),
              QStringLiteral("BRASIL"));
    // The streamed labels show which records were logged if this check fails.
    EXPECT_TRUE(logged.isEmpty()) << logged.join(',').toStdString();
}

TEST_F(DownloadRulesTest, TextKeysAreBoundAsTheyCome)
{
    // The key holds a quote and parentheses. If it were spliced into SQL text, the statement would
    // break or match other rows.
    const Json grupo = {{"pra_idpk", "o'brien) or (1=1"},
                        {"pra_empresa_idpk", 10},
                        {"pra_data_insercao", "02/01/2026 08:00:00"},
                        {"pra_nome", "Primeiro"}};
    cloud.setRecords("produto_adicional", Json::array({grupo}));
    ASSERT_TRUE(hub->client<sync::TProdutoAdicionais>().GetGrupoAdicionais());
    // A second download of the same key with a new name must update the existing row, not insert a
    // second one.
    Json changed = grupo;
    changed["pra_nome"] = "Segundo";
    cloud.setRecords("produto_adicional", Json::array({changed}));
    ASSERT_TRUE(hub->client<sync::TProdutoAdicionais>().GetGrupoAdicionais());
    // A single "key=Segundo" entry proves that one row exists and that its name was updated
    // through the bound key.
    EXPECT_EQ(text(QStringLiteral("select group_concat(pra_idpk || '=' || pra_nome) from produto_adicional")),
              QStringLiteral("o'brien) or (1=1=Segundo"));
}

TEST_F(DownloadRulesTest, RepeatClientsAskForTheSamePageAfterARelogin)
{
    Json barras = Json::array();
    // 2500 barcodes over pages of 1000 need starts 0, 1000 and 2000.
    for (int i = 1; i <= 2500; ++i)
        barras.push_back({{"pcb_idpk", i},
                          {"pcb_empresa_idpk", 10},
                          {"pcb_produto_idpk", 1},
                          {"pcb_produto_unidade_idpk", 1}});
    cloud.setRecords("produto_pacote_barra", barras);
    Json compras = Json::array();
    // 300 purchases over pages of 250 need starts 0 and 250.
    for (int i = 1; i <= 300; ++i)
        compras.push_back(
            {{"com_idpk", i}, {"com_empresa_idpk", 10}, {"com_data", "03/01/2026"}, {"com_status", "L"}});
    cloud.setRecords("compra", compras);
    // after(1) lets the first request through and answers the next one with a single 401.
    cloud.addFault("ProdutoPacoteBarra/ProdutoPacoteBarra", fake::Fault::unauthorized().after(1));
    cloud.addFault("Compra/Compra", fake::Fault::unauthorized().after(1));

    ASSERT_TRUE(hub->client<sync::TProdutoPacoteBarra>().get());
    // The 401 hits start 1000. After the re-login the client asks for 1000 again, not 2000, and
    // all 2500 rows end up stored.
    EXPECT_EQ(starts("ProdutoPacoteBarra/ProdutoPacoteBarra"),
              (std::vector<std::string>{"0", "1000", "1000", "2000"}));
    EXPECT_EQ(count("produto_pacote_barra"), 2500);

    ASSERT_TRUE(hub->client<sync::TCompra>().Get());
    // The same trace for purchases: the start 250 hit by the 401 is asked again.
    EXPECT_EQ(starts("Compra/Compra"), (std::vector<std::string>{"0", "250", "250"}));
    EXPECT_EQ(count("compra"), 300);
    // newest first, as asked
    EXPECT_EQ(requestsTo("Compra/Compra").at(0).param("orderby"), "com_idpk desc");
}

} // namespace
} // namespace zk::test

// The fake service itself, spoken to with a plain HTTP client: the sample
// company loads, and the listing rules the later clients rely on hold.
#include "fake_cloud.h"
#include "where_filter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iterator>
#include <map>

namespace zk::test {
namespace {

using fake::FakeCloud;
using fake::Json;

// Each test gets its own fake service, loaded from the sample directory and started. It also gets
// a client on that service's port and a bearer token from the login made here. A test that needs
// the token to go stale calls expireTokens itself.
class FakeCloudTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sample is loaded before the server starts, so every request the test makes, the
        // login included, already sees it.
        cloud.loadDirectory(ZK_FAKECLOUD_SAMPLE_DIR);
        cloud.start();
        // The client is built after start, from the port the running service reports, and always
        // speaks to the loopback address.
        client = std::make_unique<httplib::Client>("127.0.0.1", cloud.port());
        // The login names device token "t1"; the first test checks that the device id in the
        // answer is the one the service gives t1 in company 1.
        auto res = client->Post(
            "/api/v1/Login/Logar",
            R"({"email":"demo@zelkoria.test","senha":"demo1234","dispositivo":{"dis_token":"t1"}})",
            "application/json");
        // A fatal assertion in SetUp skips the test body. A failed login would otherwise leave the
        // token empty, and every bearer request after it would fail for a reason unrelated to the
        // test.
        ASSERT_TRUE(res);
        Json answer = Json::parse(res->body);
        ASSERT_EQ(answer["status"], "sucesso");
        token = answer["token"].get<std::string>();
        // The whole login answer is kept so a test can read companies and device links without
        // logging in again.
        loginAnswer = answer;
    }

    // When the request itself fails, this returns a null Json and leaves *status untouched, so
    // callers reading status start it from a known value (AccessRules sets 0). The body is parsed
    // with a null callback and exceptions turned off, so a body that isn't JSON does not throw
    // inside the helper.
    Json get(const std::string& target, bool bearer = true, int* status = nullptr)
    {
        httplib::Headers headers;
        // With bearer false no Authorization header is sent at all. That is how the tests reach
        // the public listings and the 401 answer.
        if (bearer)
            headers.emplace("Authorization", "Bearer " + token);
        auto res = client->Get(target.c_str(), headers);
        if (!res)
            return Json();
        if (status)
            *status = res->status;
        return Json::parse(res->body, nullptr, false);
    }
    // Keeps the listing's own order, so a test can compare pages exactly, e.g. {1, 2} for the
    // first page of two.
    static std::vector<long long> ids(const Json& answer, const char* key)
    {
        std::vector<long long> out;
        for (const auto& r : answer["registros"])
            out.push_back(r[key].get<long long>());
        return out;
    }

    FakeCloud cloud;
    std::unique_ptr<httplib::Client> client;
    std::string token;
    Json loginAnswer;
};

TEST_F(FakeCloudTest, LoginAnswerCarriesCompaniesAndDeviceIds)
{
    ASSERT_EQ(loginAnswer["usuario_empresa"].size(), 2u); // the sample's two companies
    const Json& link = loginAnswer["usuario_empresa"][0];
    EXPECT_EQ(link["use_empresa_idpk"], 1);
    EXPECT_EQ(link["empresa"][0]["emp_idpk"], 1);
    // The device link is nested in each company link, and its id must equal the one the service
    // itself holds for token t1 in company 1.
    EXPECT_EQ(link["dispositivo"]["dis_idpk"], cloud.deviceId("t1", 1));
    EXPECT_FALSE(loginAnswer["token_exp"].get<std::string>().empty());
}

// A page of two from record 0 gives products 1 and 2 and a total of 6. The next page from record 2
// gives 3 and 4. With total_registros=N the member is left out of the answer, not set to zero.
TEST_F(FakeCloudTest, PagingWithTotalOnRequest)
{
    Json first =
        get("/api/v1/Produto/Produto?empresa_idpk=1&registro_inicial=0&qtde_registros=2&total_registros=S");
    EXPECT_EQ(first["total_registros"], 6);
    EXPECT_EQ(ids(first, "pro_idpk"), (std::vector<long long>{1, 2}));
    Json second =
        get("/api/v1/Produto/Produto?empresa_idpk=1&registro_inicial=2&qtde_registros=2&total_registros=N");
    EXPECT_FALSE(second.contains("total_registros"));
    EXPECT_EQ(ids(second, "pro_idpk"), (std::vector<long long>{3, 4}));
}

TEST_F(FakeCloudTest, ChangesSinceAMarkAreInclusive)
{
    // The mark is day-month-year with a URL-encoded space. Products changed at the mark itself
    // come back with the later ones, giving 5 and 6.
    Json answer = get("/api/v1/Produto/Produto?empresa_idpk=1&ultima_alteracao=02-01-2026%2008:05:00");
    EXPECT_EQ(ids(answer, "pro_idpk"), (std::vector<long long>{5, 6}));
}

// setRecords replaces the purchases with one record holding both nested members, so the first
// request shows they are sent by default.
TEST_F(FakeCloudTest, FiltersOfTheListings)
{
    // The service sends a purchase's payments and invoice unless asked not to.
    cloud.setRecords("compra", Json::array({{{"com_idpk", 1},
                                             {"com_empresa_idpk", 1},
                                             {"com_status", "L"},
                                             {"formas_de_pagamento", Json::array()},
                                             {"nota_fiscal", nullptr}}}));
    EXPECT_TRUE(get("/api/v1/Compra/Compra?empresa_idpk=1")["registros"][0].contains("formas_de_pagamento"));
    // fields_remove takes a comma list with an encoded space after the comma, and both names are
    // still dropped. The status and orderby parameters combine with it and the record still
    // matches.
    Json compras =
        get("/api/v1/Compra/Compra?empresa_idpk=1&fields_remove=formas_de_pagamento,%20nota_fiscal&status=L"
            "&orderby=com_idpk%20desc");
    ASSERT_EQ(compras["registros"].size(), 1u);
    EXPECT_FALSE(compras["registros"][0].contains("formas_de_pagamento"));
    EXPECT_FALSE(compras["registros"][0].contains("nota_fiscal"));

    // marcadores is a URL-encoded JSON array. The matching sale comes back without the internal
    // _marcadores member, and a marker no sale has gives an empty list.
    Json vendas =
        get("/api/v1/Venda/Venda?empresa_idpk=1&marcadores=%5B12%2C15%5D&where=ven_tipo%20%3D%20'venda'");
    ASSERT_EQ(vendas["registros"].size(), 1u);
    EXPECT_FALSE(vendas["registros"][0].contains("_marcadores"));
    EXPECT_TRUE(get("/api/v1/Venda/Venda?empresa_idpk=1&marcadores=%5B99%5D")["registros"].empty());

    // tipo takes a plain comma list while status takes an encoded JSON array of strings; together
    // they leave one sample invoice.
    Json notas = get("/api/v1/NotaFiscal/NotaFiscal?empresa_idpk=1&tipo=venda,devolucao"
                     "&status=%5B%22emitida%22%2C%22cancelada%22%5D");
    EXPECT_EQ(notas["registros"].size(), 1u);
    EXPECT_TRUE(get("/api/v1/NotaFiscal/NotaFiscal?empresa_idpk=1&where=nof_romaneio_idpk%20is%20not%20null")
                    ["registros"]
                        .empty());

    // Sent without a token, so this lookup needs no login; its sii_json_apoio member comes back as
    // a JSON array, not as text.
    Json sistema = get("/api/v1/SistemaIntegrado/Consultar?where=sii_idpk%3D9817861", false);
    ASSERT_EQ(sistema["registros"].size(), 1u);
    EXPECT_TRUE(sistema["registros"][0]["sii_json_apoio"].is_array());
}

TEST_F(FakeCloudTest, AccessRules)
{
    int status = 0;
    get("/api/v1/Produto/Produto?empresa_idpk=1", false, &status);
    EXPECT_EQ(status, 401);

    // A company the user has no link to is refused with HTTP 200, status "erro" and a tag, and
    // with no records. A client must read the body, not only the status code.
    Json refused = get("/api/v1/UltimaAlteracao/Consultar?empresa_idpk=3", true, &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(refused["status"], "erro");
    EXPECT_EQ(refused["tag"], "PERMISSAO_ACESSO_EMPRESA");
    EXPECT_FALSE(refused.contains("registros"));

    // Cities need no token; a page of 5000 holds them all and the total is 2.
    Json cidades =
        get("/api/v1/Cidade/Cidade?registro_inicial=0&qtde_registros=5000&total_registros=S", false, &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(cidades["total_registros"], 2);

    // The same token the earlier requests used is refused with 401 once the service expires its
    // tokens.
    cloud.expireTokens();
    get("/api/v1/Produto/Produto?empresa_idpk=1", true, &status);
    EXPECT_EQ(status, 401);
}

TEST_F(FakeCloudTest, TemplateUploadsShowInListingsChangesAndDeletions)
{
    httplib::Headers auth{{"Authorization", "Bearer " + token}};
    // The template is sent as JSON with its image and report as base64, the image text ending in a
    // CRLF. The answer carries the new ree_idpk.
    auto posted = client->Post("/api/v1/Relatorio/Modelo?empresa_idpk=1", auth,
                               R"({"ree_descricao":"Minha","ree_tipo":"E","imagem_nome":"etiqueta.svg",
                                   "imagem_base64":"PHN2Zy8+\r\n","relatorio_nome":"etiqueta.fr3",
                                   "relatorio_base64":"eHl6"})",
                               "application/json");
    ASSERT_TRUE(posted);
    Json answer = Json::parse(posted->body);
    ASSERT_EQ(answer["status"], "sucesso");
    const long long id = answer["ree_idpk"].get<long long>();

    Json listed = get("/api/v1/Relatorio/Modelo?empresa_idpk=1");
    // the sample's global templates (two labels, six documents) and the new one, last
    ASSERT_EQ(listed["registros"].size(), 9u);
    // The image address is absolute on the fake's base URL and is named from the new id and the
    // image name's extension.
    const std::string url = listed["registros"].back()["ree_imagem_url"].get<std::string>();
    EXPECT_EQ(url, cloud.baseUrl() + "/files/ree_" + std::to_string(id) + ".svg");
    // Cutting the base URL off leaves a path the same client can fetch; the served body is the
    // uploaded image decoded.
    auto file = client->Get(url.substr(cloud.baseUrl().size()).c_str());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "<svg/>");

    // Deleting by the id in the path must leave an event naming the relatorio_empresa table and
    // the id as text, after the sample's own events.
    auto removed =
        client->Delete(("/api/v1/Relatorio/Modelo/" + std::to_string(id) + "?empresa_idpk=1").c_str(), auth);
    ASSERT_TRUE(removed);
    EXPECT_EQ(Json::parse(removed->body)["status"], "sucesso");
    Json deletions = get("/api/v1/Exclusao/Consultar?empresa_idpk=1&registro_inicial=0&qtde_registros=5000"
                         "&total_registros=S&ultima_alteracao=30-12-1899%2000:00:00");
    // the sample's own events come first
    ASSERT_FALSE(deletions["registros"].empty());
    const Json& last = deletions["registros"].back();
    EXPECT_EQ(last["exc_tabela"], "relatorio_empresa");
    EXPECT_EQ(last["exc_chave"], std::to_string(id));

    Json changed =
        get("/api/v1/UltimaAlteracao/Consultar?empresa_idpk=1&registro_inicial=0&qtde_registros=10000"
            "&total_registros=S&ultima_alteracao=30-12-1899%2000:00:00");
    std::vector<std::string> names;
    // Only presence is checked: the five tables must be among the changes, in any order, with
    // others allowed.
    for (const auto& r : changed["registros"])
        names.push_back(r["ula_tabela"].get<std::string>());
    for (const char* expected : {"categoria", "exclusao", "produto", "cidade", "usuario_empresa"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

TEST_F(FakeCloudTest, EveryFileTheSampleNamesIsServed)
{
    Json listed = get("/api/v1/Relatorio/Modelo?empresa_idpk=1");
    ASSERT_FALSE(listed["registros"].empty());
    std::map<std::string, std::string> served; // address -> body
    for (const auto& rec : listed["registros"])
        for (const char* member : {"ree_caminho_url", "ree_imagem_url"}) {
            SCOPED_TRACE(member);
            // Both address members must be present and strings on every template, even where the
            // address is empty.
            ASSERT_TRUE(rec.contains(member) && rec[member].is_string());
            const std::string url = rec[member].get<std::string>();
            // Document templates (sales, invoices) have no preview picture.
            if (url.empty() && std::string(member) == "ree_imagem_url" &&
                rec.value("ree_tipo", std::string()) != "BOBINA" &&
                rec.value("ree_tipo", std::string()) != "A4")
                continue;
            // rfind at position 0 is a prefix test: every address served must live under the
            // fake's /files/ path.
            ASSERT_EQ(url.rfind(cloud.baseUrl() + "/files/", 0), 0u) << url;
            auto res = client->Get(url.substr(cloud.baseUrl().size()).c_str());
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200) << url;
            EXPECT_FALSE(res->body.empty()) << url;
            // Bodies are kept by address for the comparison with the built-in label below.
            served[url] = res->body;
        }
    // the sample's label template is the program's own default label
    std::ifstream in(ZK_DEFAULT_LABEL_TEMPLATE, std::ios::binary);
    ASSERT_TRUE(in);
    const std::string builtIn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // at() throws when the sample never listed that label file, so its absence fails the test as
    // well.
    EXPECT_EQ(served.at(cloud.baseUrl() + "/files/etiqueta_simples.fr3"), builtIn);
}

TEST_F(FakeCloudTest, SettingsUploadKeepsOneRowPerDevice)
{
    httplib::Headers auth{{"Authorization", "Bearer " + token}};
    const char* target = "/api/v1/SistemaIntegrado/Parametro?empresa_idpk=1&sistema_integrado_idpk=9817861"
                         "&dispositivo_idpk=4";
    // Two uploads for the same company, system and device. The same sip_idpk in both answers shows
    // the second one rewrote the row instead of adding one.
    auto a = client->Post(target, auth, R"({"sip_dados":[{"chave":"a"}]})", "application/json");
    auto b = client->Post(target, auth, R"({"sip_dados":[{"chave":"b"}]})", "application/json");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Json::parse(a->body)["sip_idpk"], Json::parse(b->body)["sip_idpk"]);
    // The where clause takes this device's row or the row with no device, and descending order
    // puts device 4 first. That row holds "b", the data of the later upload.
    Json listed = get("/api/v1/SistemaIntegrado/Parametro?empresa_idpk=1&sistema_integrado_idpk=9817861"
                      "&where=(sip_dispositivo_idpk%20%3D%204)%20or%20(sip_dispositivo_idpk%20is%20null)"
                      "&orderby=sip_dispositivo_idpk%20desc");
    ASSERT_EQ(listed["registros"].size(), 2u); // this device's row first, then the company's template row
    EXPECT_EQ(listed["registros"][0]["sip_dados"][0]["chave"], "b");
    EXPECT_TRUE(listed["registros"][1]["sip_dispositivo_idpk"].is_null());
}

// A client that logs in again for ever: the cap ends its loop at once, with
// an answer that no retry rule takes for a refusal, and says so.
TEST_F(FakeCloudTest, ARequestLoopMeetsTheCapAtOnce)
{
    // With a cap of 5 and the token expired, each request gets 401 and the loop resends it as a
    // client logging in again would. The sixth request meets the cap and gets 429, so the loop
    // stops with sent at 6. The limit of 100 only ends the loop if no cap ever comes.
    cloud.setRequestCap(5);
    cloud.expireTokens();
    int status = 0;
    int sent = 0;
    do {
        get("/api/v1/Produto/Produto?empresa_idpk=1", true, &status);
        ++sent;
    } while (status == 401 && sent < 100);
    EXPECT_EQ(status, 429);
    EXPECT_EQ(sent, 6);
    EXPECT_TRUE(cloud.requestCapReached());
    // Restoring the default cap also clears the reached flag.
    cloud.setRequestCap(FakeCloud::kDefaultRequestCap);
    EXPECT_FALSE(cloud.requestCapReached());
}

TEST(WhereFilterTest, Cases)
{
    // Key c holds null and no key "missing" exists; the cases show a missing key is treated as
    // null.
    const Json rec = {{"a", 1}, {"b", "x y"}, {"c", nullptr}};
    struct Case
    {
        const char* where;
        bool matches;
    };
    // An empty filter matches everything, spaces around = are optional and quoted strings may hold
    // spaces. A comparison with no value, as in "(a = )", does not throw but matches nothing, so
    // an or with a true branch still matches.
    const Case cases[] = {
        {"", true},
        {"a = 1", true},
        {"a=1", true},
        {"b = 'x y'", true},
        {"c is null", true},
        {"c is not null", false},
        {"a = 2 or (b = 'x y' and c is null)", true},
        {"(a = ) or (c is null)", true},
        {"(a = ) or (a = 2)", false},
        {"missing is null", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fake::WhereFilter(c.where).matches(rec), c.matches) << c.where;
    // A semicolon or an unclosed parenthesis is refused when the filter is built, with
    // std::invalid_argument, not when it is matched.
    EXPECT_THROW(fake::WhereFilter("a = 1; drop"), std::invalid_argument);
    EXPECT_THROW(fake::WhereFilter("(a = 1"), std::invalid_argument);
}

} // namespace
} // namespace zk::test

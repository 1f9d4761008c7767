// Device settings both ways and the update-script query.
#include "core/session/parametros.h"
#include "core/store/statement.h"
#include "sync/sistemaintegrado.h"
#include "upload_fixture.h"

#include <chrono>
#include <thread>

namespace zk::test {
namespace {

// Builds a one-group settings document whose impressao_automatica.tempo_busca_documentos is tempo.
// For example, "45" and "30" give two documents that differ only there.
Json documento(const char* tempo)
{
    return Json::parse(
        std::string(
            R"([{"type":"group","configuracoes":[{"impressao_automatica":{"tempo_busca_documentos":")") +
        tempo + R"("}}]}])");
}

// The text form in which the tests store a document in sip_dados and compare it back.
QString texto(const Json& doc)
{
    return textoParametros(doc);
}

class SistemaIntegradoTest : public UploadFixture
{
public:
    using SyncFixture::cloud;

protected:
    void SetUp() override
    {
        UploadFixture::SetUp();
        // Each test runs signed in, with the device id the hub returns for company "10". The
        // client is the hub's own TSistemaIntegrado instance.
        login();
        device = hub->GetDispositivoIdpk(QStringLiteral("10"));
        ASSERT_FALSE(device.isEmpty());
        client = &hub->client<sync::TSistemaIntegrado>();
    }
    struct Linha
    {
        QVariant dispositivo;
        QString dados;
        QString calculados;
        int sincronizacao = 0;
    };
    // Reads one row by sip_idpk as device, sip_dados, dados_calculados and flag. Returns nullopt
    // when the row is absent.
    std::optional<Linha> linha(qint64 sip)
    {
        Statement st(dm->Conexao(),
                     QStringLiteral("select sip_dispositivo_idpk, sip_dados, dados_calculados, "
                                    "sincronizacao from sistema_integrado_parametro "
                                    "where sip_idpk = :id"));
        st.bind(QStringLiteral("id"), sip);
        if (!st.step())
            return std::nullopt;
        return Linha{st.value(0), st.columnText(1), st.columnText(2), static_cast<int>(st.columnInt64(3))};
    }
    // The expected dados_calculados: the text of the properties that MontarPropriedades builds
    // from the document.
    static QString calculados(const Json& doc) { return textoParametros(*MontarPropriedades(doc)); }
    long long deviceNumber() const { return device.toLongLong(); }

    QString device;
    sync::TSistemaIntegrado* client = nullptr;
};

// --- download -------------------------------------------------------------------------

TEST_F(SistemaIntegradoTest, DownloadStoresThisDevicesRowAndTheCompanyTemplateRow)
{
    // The service holds three rows: row 1 for this device, row 2 for the company template with no
    // device, and row 3 for another device.
    cloud.setRecords("sistema_integrado_parametro",
                     Json::array({Json{{"sip_idpk", 1},
                                       {"sip_empresa_idpk", 10},
                                       {"sip_dispositivo_idpk", deviceNumber()},
                                       {"sip_dispositivo_sistema_integrado_idpk", 9817861},
                                       {"sip_dados", documento("45")},
                                       {"sip_ultima_alteracao", "02/01/2026 10:00:00"}},
                                  Json{{"sip_idpk", 2},
                                       {"sip_empresa_idpk", 10},
                                       {"sip_dados", documento("30")},
                                       {"sip_ultima_alteracao", "02/01/2026 10:00:00"}},
                                  Json{{"sip_idpk", 3},
                                       {"sip_empresa_idpk", 10},
                                       {"sip_dispositivo_idpk", deviceNumber() + 100},
                                       {"sip_dados", documento("99")},
                                       {"sip_ultima_alteracao", "02/01/2026 10:00:00"}}}));

    EXPECT_TRUE(client->GetParametro());

    ASSERT_TRUE(linha(1));
    EXPECT_EQ(linha(1)->dispositivo.toLongLong(), deviceNumber());
    EXPECT_EQ(linha(1)->dados, texto(documento("45")));
    EXPECT_EQ(linha(1)->calculados, calculados(documento("45")));
    EXPECT_EQ(linha(1)->sincronizacao, 0);
    ASSERT_TRUE(linha(2));
    EXPECT_TRUE(linha(2)->dispositivo.isNull()); // the company's template row
    // A record without sip_dispositivo_sistema_integrado_idpk is stored with 0 in that column.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select sip_dispositivo_sistema_integrado_idpk from sistema_integrado_parametro "
                         "where sip_idpk = 2"))
                  .toInt(),
              0);
    EXPECT_FALSE(linha(3)); // another device's row is not asked for

    const auto reqs = requestsTo("SistemaIntegrado/Parametro");
    ASSERT_EQ(reqs.size(), 1u);
    std::vector<std::string> names;
    // The query parameters must arrive in this exact order. The where filter asks only for this
    // device's row or rows with no device, newest device first.
    for (const auto& [k, v] : reqs[0].query)
        names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"empresa_idpk", "sistema_integrado_idpk", "where", "orderby",
                                               "ultima_alteracao"}));
    EXPECT_EQ(reqs[0].param("where"),
              "(sip_dispositivo_idpk = " + device.toStdString() + ") or (sip_dispositivo_idpk is null)");
    EXPECT_EQ(reqs[0].param("orderby"), "sip_dispositivo_idpk desc");
    EXPECT_EQ(reqs[0].param("sistema_integrado_idpk"), "9817861");
}

// A name and a factory for a sip_dados value that is not a usable settings document.
struct DadosRuins
{
    const char* name;
    std::function<Json()> dados;
};

class UnusableDocumentTest : public SistemaIntegradoTest, public ::testing::WithParamInterface<DadosRuins>
{
};

TEST_P(UnusableDocumentTest, LeavesTheStoredDocumentAndRecomputesItsFlatCopy)
{
    // The local row holds document "45", is flagged 1, and has a stale flat copy ('velho') that
    // the download must rebuild.
    addParametros(1, deviceNumber(), texto(documento("45")), 1);
    exec(QStringLiteral("update sistema_integrado_parametro set dados_calculados = 'velho'"));
    cloud.setRecords("sistema_integrado_parametro",
                     Json::array({Json{{"sip_idpk", 1},
                                       {"sip_empresa_idpk", 10},
                                       {"sip_dispositivo_idpk", deviceNumber()},
                                       {"sip_dados", GetParam().dados()},
                                       {"sip_ultima_alteracao", "02/01/2026 10:00:00"}}}));

    EXPECT_TRUE(client->GetParametro());

    ASSERT_TRUE(linha(1));
    // The stored document survives the bad download, and dados_calculados is rebuilt from it
    // rather than left as 'velho'.
    EXPECT_EQ(linha(1)->dados, texto(documento("45")));
    EXPECT_EQ(linha(1)->calculados, calculados(documento("45")));
    EXPECT_EQ(linha(1)->sincronizacao, 1); // the flag is the device's
}

// The bad values are an object, a bare number, a string whose text looks like an array, an array
// of numbers, and an array holding one object with a 5 MiB string (5 * 1024 * 1024 = 5,242,880
// characters).
INSTANTIATE_TEST_SUITE_P(
    Settings, UnusableDocumentTest,
    ::testing::Values(DadosRuins{"Object",
                                 [] {
                                     return Json{{"tempo", "45"}};
                                 }},
                      DadosRuins{"Number",
                                 [] {
                                     return Json(45);
                                 }},
                      DadosRuins{"Text",
                                 [] {
                                     return Json("[{}]");
                                 }},
                      DadosRuins{"ArrayOfNumbers",
                                 [] {
                                     return Json::array({1, 2});
                                 }},
                      DadosRuins{"FiveMegabytes",
                                 [] {
                                     return Json::array({Json{{"x", std::string(5 * 1024 * 1024, 'a')}}});
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SistemaIntegradoTest, DownloadSkipsARecordWithABadKeyAndStoresTheOthers)
{
    // The first record's key is text, not a number. That record is skipped while row 4 is still
    // stored.
    cloud.setRecords("sistema_integrado_parametro",
                     Json::parse(R"([{"sip_idpk":"1 or 1=1","sip_empresa_idpk":10,"sip_dados":[]},
                                     {"sip_idpk":4,"sip_empresa_idpk":10,"sip_dados":[]}])"));
    EXPECT_TRUE(client->GetParametro());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sistema_integrado_parametro")).toInt(), 1);
    EXPECT_TRUE(linha(4));
}

// --- upload ------------------------------------------------------------------------------

TEST_F(SistemaIntegradoTest, RowCreatedHereTakesTheServicesIdAndIsInStep)
{
    // A row created on the device (id -1), flagged for upload.
    addParametros(-1, deviceNumber(), texto(documento("60")), 1);

    EXPECT_TRUE(client->PostParametro());

    // After the POST the -1 row is gone, replaced by a row under the service's positive id, with a
    // flag of 0 and a rebuilt flat copy.
    EXPECT_FALSE(linha(-1));
    const qint64 novo =
        scalar(QStringLiteral("select sip_idpk from sistema_integrado_parametro")).toLongLong();
    EXPECT_GT(novo, 0);
    EXPECT_EQ(linha(novo)->sincronizacao, 0);
    EXPECT_EQ(linha(novo)->calculados, calculados(documento("60")));
    const auto posts = requestsTo("SistemaIntegrado/Parametro");
    ASSERT_EQ(posts.size(), 1u);
    // The company, integrated-system and device ids travel in the query string. The body carries
    // only sip_dados.
    EXPECT_EQ(posts[0].rawQuery,
              "empresa_idpk=10&sistema_integrado_idpk=9817861&dispositivo_idpk=" + device.toStdString());
    EXPECT_EQ(Json::parse(posts[0].body), (Json{{"sip_dados", documento("60")}}));
    EXPECT_EQ(cloud.records("sistema_integrado_parametro")[0]["sip_dados"], documento("60"));
}

TEST_F(SistemaIntegradoTest, RowCreatedHereMergesIntoTheRowOfTheServicesIdInOneStep)
{
    // The service already holds row 1 for this device, and the local table has both row 1 and a
    // newer -1 row.
    addParametros(1, deviceNumber(), texto(documento("30")), 0);
    addParametros(-1, deviceNumber(), texto(documento("60")), 1);
    cloud.setRecords("sistema_integrado_parametro",
                     Json::array({Json{{"sip_idpk", 1},
                                       {"sip_empresa_idpk", 10},
                                       {"sip_dispositivo_idpk", deviceNumber()},
                                       {"sip_dados", documento("30")}}}));

    EXPECT_TRUE(client->PostParametro());

    // One row remains under id 1. It holds the -1 row's document, is no longer flagged, and has
    // its flat copy rebuilt.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sistema_integrado_parametro")).toInt(), 1);
    ASSERT_TRUE(linha(1));
    EXPECT_EQ(linha(1)->dados, texto(documento("60")));
    EXPECT_EQ(linha(1)->sincronizacao, 0);
    EXPECT_EQ(linha(1)->calculados, calculados(documento("60")));
}

struct RespostaSemId
{
    const char* name;
    const char* answer;
};

class AnswerWithoutIdTest : public SistemaIntegradoTest, public ::testing::WithParamInterface<RespostaSemId>
{
};

// Any answer without a usable positive sip_idpk counts as a refusal: PostParametro returns false,
// and the -1 row stays with its flag.
TEST_P(AnswerWithoutIdTest, CountsAsARefusalAndTheRowStaysFlagged)
{
    addParametros(-1, deviceNumber(), texto(documento("60")), 1);
    cloud.addFault("SistemaIntegrado/Parametro", fake::Fault::answer(GetParam().answer));

    EXPECT_FALSE(client->PostParametro());

    ASSERT_TRUE(linha(-1));
    EXPECT_EQ(linha(-1)->sincronizacao, 1);
}

// The answers are a missing id, a text id, a zero id, and an "erro" status.
INSTANTIATE_TEST_SUITE_P(Settings, AnswerWithoutIdTest,
                         ::testing::Values(RespostaSemId{"Missing", R"({"status":"sucesso"})"},
                                           RespostaSemId{"Text", R"({"status":"sucesso","sip_idpk":"abc"})"},
                                           RespostaSemId{"Zero", R"({"status":"sucesso","sip_idpk":0})"},
                                           RespostaSemId{"Refused", R"({"status":"erro","mensagem":"não"})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SistemaIntegradoTest, UnreadableDocumentIsNeverUploaded)
{
    // A truncated JSON text, an object instead of an array, and an empty text. None of them is
    // sent, and all three stay flagged.
    addParametros(-1, deviceNumber(), QStringLiteral("{\"cortado\":"), 1);
    addParametros(-2, deviceNumber(), QStringLiteral("{\"objeto\":1}"), 1);
    addParametros(-3, deviceNumber(), QString(), 1);

    EXPECT_FALSE(client->PostParametro());

    EXPECT_TRUE(requestsTo("SistemaIntegrado/Parametro").empty());
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from sistema_integrado_parametro where sincronizacao = 1"))
            .toInt(),
        3);
}

TEST_F(SistemaIntegradoTest, UnknownDeviceIdGoesEmptyInTheFilterAndTheAddress)
{
    // Company 30 has no device id for this device, so the device value goes empty. The return
    // values are ignored because only the requests are checked.
    hub->setEmpresaIdpk(QStringLiteral("30"));
    addParametros(-1, QVariant(), texto(documento("60")), 1, 30);

    client->GetParametro();
    client->PostParametro();

    const auto reqs = requestsTo("SistemaIntegrado/Parametro");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].param("where"), "(sip_dispositivo_idpk = ) or (sip_dispositivo_idpk is null)");
    EXPECT_TRUE(reqs[1].rawQuery.ends_with("&dispositivo_idpk=")) << reqs[1].rawQuery;
}

TEST_F(SistemaIntegradoTest, DocumentChangedWhileItTravelledStaysFlagged)
{
    addParametros(-1, deviceNumber(), texto(documento("60")), 1);
    // The fake service holds the POST until releaseStalls, which leaves time to change the row
    // mid-flight.
    cloud.addFault("SistemaIntegrado/Parametro", fake::Fault::stall());

    std::thread upload([this] { EXPECT_TRUE(client->PostParametro()); });
    EXPECT_TRUE(cloud.waitForStalled(1)); // the upload is on its way
    // The row is edited to document "90" while "60" is on its way.
    exec(QStringLiteral("update sistema_integrado_parametro set sip_dados = :d where sip_idpk = -1"),
         {{QStringLiteral("d"), texto(documento("90"))}});
    cloud.releaseStalls();
    upload.join();

    const qint64 novo =
        scalar(QStringLiteral("select sip_idpk from sistema_integrado_parametro")).toLongLong();
    EXPECT_GT(novo, 0);
    // The row takes the service's id but keeps the newer document and its flag, because what was
    // sent no longer matches what is stored.
    EXPECT_EQ(linha(novo)->sincronizacao, 1);
    EXPECT_EQ(linha(novo)->dados, texto(documento("90")));
}

// --- update scripts ------------------------------------------------------------------------

TEST_F(SistemaIntegradoTest, UpdateScriptQueryReturnsTheRecordWithoutAnyLogin)
{
    cloud.setRecords("sistema_integrado", Json::parse(R"([{"sii_idpk": 9817861, "sii_json_apoio":
        [{"versao": 2, "refazer_bd": false, "resetar": false, "sql": ["select 1"]}]}])"));
    // The token is cleared, so the query must work without any sign-in.
    hub->setToken(QString());
    cloud.clearLog();

    const std::optional<Json> answer = client->GetSqlAtualizacao();
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["registros"][0]["sii_json_apoio"][0]["versao"], 2);
    const auto reqs = requestsTo("SistemaIntegrado/Consultar");
    ASSERT_EQ(reqs.size(), 1u);
    // The filter is sent URL-encoded: %3D is "=". No Authorization header is sent.
    EXPECT_EQ(reqs[0].rawQuery, "where=sii_idpk%3D9817861");
    EXPECT_FALSE(reqs[0].header("Authorization"));

    // A 401 and a non-JSON 500 both give nullopt, and neither one triggers a re-login.
    cloud.addFault("SistemaIntegrado/Consultar", fake::Fault::unauthorized());
    EXPECT_FALSE(client->GetSqlAtualizacao());
    cloud.addFault("SistemaIntegrado/Consultar", fake::Fault::nonJson(500));
    EXPECT_FALSE(client->GetSqlAtualizacao());
    EXPECT_TRUE(requestsTo("Login/Logar").empty());
}

} // namespace
} // namespace zk::test

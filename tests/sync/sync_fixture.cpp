/*
 * Prepares each sync test against a local fake cloud service seeded with two companies and one
 * user linked to both. The API address variable is pointed at that service, and a recording screen
 * service is created along with a sync hub whose web database gets any missing tables. TearDown
 * checks the request cap, destroys the hub and screens before stopping the service, and restores
 * the API variable. login() signs in through the hub, and stallTimeoutUntilRelogin arranges for a
 * client's short timeout to be lifted just before the hub signs in again.
 */
#include "sync_fixture.h"

#include "core/store/schema.h"

namespace zk::test {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : object.items())
        keys.push_back(k);
    return keys;
}

void SyncFixture::SetUp()
{
    TempDataRoot::SetUp();
    cloud.setRecords("empresa", Json::parse(R"([
        {"emp_idpk": 10, "emp_sistema_idpk": 1, "emp_nome_razaosocial": "Mercado Um"},
        {"emp_idpk": 20, "emp_sistema_idpk": 1, "emp_nome_razaosocial": "Mercado Dois"}])"));
    cloud.addUser(Json::parse(R"({"usu_idpk": 7, "usu_nome": "Ana", "usu_email": "ana@mercado.test",
        "senha": "s3nha-forte", "usuario_empresa": [
            {"use_idpk": 1, "use_usuario_idpk": 7, "use_empresa_idpk": 10, "padrao": "S"},
            {"use_idpk": 2, "use_usuario_idpk": 7, "use_empresa_idpk": 20, "padrao": "N"}]})"));
    cloud.start();

    // Records whether the variable existed and its value, so TearDown can either restore it or
    // unset it.
    hadApiUrl_ = qEnvironmentVariableIsSet("ZELKORIA_API_URL");
    previousApiUrl_ = qgetenv("ZELKORIA_API_URL");
    qputenv("ZELKORIA_API_URL", QByteArray::fromStdString(cloud.baseUrl()));

    screens = std::make_unique<RecordingScreenServices>();
    hub = std::make_unique<sync::TSincronizacao>(QStringLiteral("P"), &secrets);
    CriarTabelasFaltantes(hub->ConexaoWeb());
    hub->setUsuarioIdpk(QStringLiteral("7"));
    // Collects the name of every user whose credentials the hub reports as refused.
    hub->setCredentialsRefusedHandler([this](const QString& usuario) { refusedUsers << usuario; });
}

void SyncFixture::TearDown()
{
    // Hitting the fake's request cap points to a retry loop in the code under test.
    EXPECT_FALSE(cloud.requestCapReached()) << "more than " << fake::FakeCloud::kDefaultRequestCap
                                            << " requests reached the fake service: a loop?";
    hub.reset();
    screens.reset();
    cloud.stop();
    if (hadApiUrl_)
        qputenv("ZELKORIA_API_URL", previousApiUrl_);
    else
        qunsetenv("ZELKORIA_API_URL");
    TempDataRoot::TearDown();
}

Json SyncFixture::payload(const char* senha)
{
    return Json{{"email", kEmail}, {"senha", senha}};
}

void SyncFixture::login()
{
    // Signs in with the default payload. Any step that fails aborts the calling test through the
    // ASSERT macros.
    auto answer = hub->Autenticar(payload(), false);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ((*answer)["status"], "sucesso");
    ASSERT_FALSE(hub->Token().isEmpty());
}

void stallTimeoutUntilRelogin(sync::TSincronizacaoPai& client, sync::TSincronizacao& hub, int ms)
{
    // Gives the client a short timeout, so a stalled request ends quickly and leads to the
    // re-authentication hook.
    client.setTimeoutOverride(ms);
    // Runs on the client's own thread, before its next request is made.
    client.setReauthentication([&client, &hub] {
        client.setTimeoutOverride(0);
        hub.reauthenticate();
    });
}

} // namespace zk::test

// Login through the hub: the request as the service sees it, the cache file
// and its reuse, refusals and answers that cannot be used.
#include "core/base/base64.h"
#include "core/base/clock.h"
#include "sync/erro.h"
#include "sync/interno.h"
#include "sync/logincache.h"
#include "sync_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::test {
namespace {

using sync::TSincronizacao;

class LoginTest : public SyncFixture
{
protected:
    // The path is <root>/<email>/<environment>_login.json.
    QString cacheFile() const { return path(QStringLiteral("ana@mercado.test/P_login.json")); }
    QByteArray cacheText() const
    {
        QFile f(cacheFile());
        // Returns empty bytes when the file cannot be opened; the one caller asserts that the file
        // exists first.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LoginTest, SendsTheLoginRequestWithTheDeviceObject)
{
    Json p = payload();
    p["sistema_idpk"] = 1;
    // false lets the cache be used, but there is none yet, so the service is asked.
    auto answer = hub->Autenticar(p, false);
    ASSERT_TRUE(answer);

    auto requests = requestsTo("Login/Logar");
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/v1/Login/Logar");
    // No query string and no Authorization header: the login goes out before there is any token.
    EXPECT_EQ(r.rawQuery, "");
    EXPECT_FALSE(r.header("Authorization"));
    EXPECT_EQ(r.header("Accept").value_or(""), "application/json");
    EXPECT_EQ(r.header("Content-Type").value_or(""), "application/json");

    Json body = Json::parse(r.body);
    // keysOf keeps key order, so both the body's keys and the device object's keys are checked in
    // sequence.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"email", "senha", "sistema_idpk", "dispositivo"}));
    EXPECT_EQ(keysOf(body["dispositivo"]),
              (std::vector<std::string>{"dis_sistema_integrado_idpk", "dis_descricao", "dis_token",
                                        "dis_sistema_operacional", "dis_sistema_operacional_versao"}));
    // The payload had no device object, so the hub added one with a non-empty device token.
    EXPECT_EQ(body["dispositivo"]["dis_sistema_integrado_idpk"], 9817861);
    EXPECT_FALSE(body["dispositivo"]["dis_token"].get<std::string>().empty());
}

TEST_F(LoginTest, SuccessSetsTheTokenEverywhereAndReturnsThePasswordAsBase64)
{
    // A client made before the login also gets the new token.
    sync::TErro& erro = hub->Erro(); // made before the login
    auto answer = hub->Autenticar(payload(), false);
    ASSERT_TRUE(answer);
    const QString token = qs((*answer)["token"].get<std::string>());
    EXPECT_FALSE(token.isEmpty());
    EXPECT_EQ(hub->Token(), token);
    EXPECT_EQ(erro.Token(), token);
    EXPECT_EQ(hub->Interno().Token(), token); // made after it
    // The answer gains "senha" as its last key, holding the password in base64.
    EXPECT_EQ(answer->back(), Json(TextoParaBase64(QString::fromLatin1(kSenha)).toStdString()));
    EXPECT_EQ(std::prev(answer->end()).key(), "senha");
    EXPECT_EQ(hub->AuthFilePath(), cacheFile());
}

TEST_F(LoginTest, CacheFileHoldsNeitherPasswordNorToken)
{
    login();
    ASSERT_TRUE(QFileInfo::exists(cacheFile()));
    const QByteArray text = cacheText();
    // Neither the plain password, its base64 form, the token nor usu_senha is in the file,
    // although a last key named senha is kept.
    EXPECT_FALSE(text.contains(kSenha));
    EXPECT_FALSE(text.contains(TextoParaBase64(QString::fromLatin1(kSenha)).toLatin1()));
    EXPECT_FALSE(text.contains(hub->Token().toLatin1()));
    EXPECT_FALSE(text.contains("usu_senha"));
    Json cached = Json::parse(text.toStdString());
    EXPECT_EQ(std::prev(cached.end()).key(), "senha");
    EXPECT_TRUE(cached.contains("token_exp"));
    EXPECT_TRUE(cached.contains("usuario_empresa"));
    // Group and others have no read permission on the file.
    EXPECT_EQ(QFileInfo(cacheFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(LoginTest, ValidCachedTokenIsReusedWithoutAskingTheService)
{
    login();
    const QString token = hub->Token();
    // The token is cleared so that any reuse has to come from the cache file.
    hub->setToken(QString());
    cloud.clearLog();

    auto again = hub->Autenticar(payload(), false);
    ASSERT_TRUE(again);
    // No request at all: the answer is rebuilt from the cache with the token, the base64 password
    // and usu_idpk 7.
    EXPECT_TRUE(cloud.requests().empty());
    EXPECT_EQ(hub->Token(), token);
    EXPECT_EQ(qs((*again)["token"].get<std::string>()), token);
    EXPECT_EQ((*again)["senha"], TextoParaBase64(QString::fromLatin1(kSenha)).toStdString());
    EXPECT_EQ((*again)["usu_idpk"], 7);
}

TEST_F(LoginTest, CacheIsNotUsedWithAnotherPasswordNorWhenForced)
{
    login();
    cloud.clearLog();
    // A different password skips the cache: the service is asked, and its refusal comes back as an
    // answer with status erro.
    auto wrong = hub->Autenticar(payload("outra"), false);
    ASSERT_TRUE(wrong);
    EXPECT_EQ((*wrong)["status"], "erro");
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(cacheFile())); // kept until a login replaces it

    // true always asks the service.
    hub->Autenticar(payload(), true);
    EXPECT_EQ(requestsTo("Login/Logar").size(), 2u);
}

TEST_F(LoginTest, TokenExpiringWithinTheMarginIsNotReused)
{
    struct Case
    {
        int lifetimeSeconds;
        bool reused;
    };
    // A 600-second token falls inside the reuse margin and is not reused; a two-hour token is
    // reused.
    for (Case c : {Case{600, false}, Case{2 * 3600, true}}) {
        SCOPED_TRACE(c.lifetimeSeconds);
        cloud.setTokenLifetime(std::chrono::seconds(c.lifetimeSeconds));
        hub->Autenticar(payload(), true);
        cloud.clearLog();
        hub->Autenticar(payload(), false);
        EXPECT_EQ(requestsTo("Login/Logar").empty(), c.reused);
    }
}

TEST_F(LoginTest, CachedTokenIsDroppedOnceTheClockReachesTheMarginBeforeItsExpiry)
{
    cloud.setTokenLifetime(std::chrono::hours(2));
    // ScopedClock sets the time the hub reads, so advance moves it without waiting.
    ScopedClock clock(QDateTime::currentDateTime());
    hub->Autenticar(payload(), true);
    cloud.clearLog();
    // Two-hour token, 60 minutes gone: 60 minutes left, so it is reused.
    clock.advance(std::chrono::minutes(60));
    hub->Autenticar(payload(), false);
    EXPECT_TRUE(requestsTo("Login/Logar").empty());
    clock.advance(std::chrono::minutes(50)); // ten minutes left: inside the margin
    hub->Autenticar(payload(), false);
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
}

TEST_F(LoginTest, UnreadableExpiryCountsAsExpired)
{
    // An expiry that cannot be read sends the next call back to the service.
    cloud.setTokenExpText("amanhã cedo");
    login();
    cloud.clearLog();
    auto again = hub->Autenticar(payload(), false);
    ASSERT_TRUE(again);
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
}

TEST_F(LoginTest, LoginAnswerWithoutExpiryIsNotReused)
{
    // A success with a token but no expiry: the token is taken but never reused.
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"sucesso","token":"sem-validade"})"));
    auto first = hub->Autenticar(payload(), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(hub->Token(), QStringLiteral("sem-validade"));
    cloud.clearLog();
    auto again = hub->Autenticar(payload(), false); // the cached answer counts as expired
    ASSERT_TRUE(again);
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    // The new login replaces the token with one issued by the fake.
    EXPECT_NE(hub->Token(), QStringLiteral("sem-validade"));
}

TEST_F(LoginTest, PayloadWithItsOwnDeviceIsSentUnchanged)
{
    bool asked = false;
    // The provider must not be asked when the payload brings its own device object, and the body
    // must equal the payload exactly.
    hub->setDeviceObjectProvider([&] {
        asked = true;
        return Json::object();
    });
    Json p = payload();
    p["dispositivo"] = {{"dis_token", "meu-token"}, {"dis_descricao", "caixa 2"}};
    hub->Autenticar(p, false);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Json::parse(requestsTo("Login/Logar").at(0).body), p);
}

TEST_F(LoginTest, RefusedLoginChangesNeitherCacheNorToken)
{
    hub->setToken(QStringLiteral("anterior"));
    auto answer = hub->Autenticar(payload("errada"), false);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["status"], "erro");
    // A refusal writes no cache file and leaves the earlier token in place.
    EXPECT_FALSE(QFileInfo::exists(cacheFile()));
    EXPECT_EQ(hub->Token(), QStringLiteral("anterior"));
}

TEST_F(LoginTest, AnswersThatCannotBeUsed)
{
    struct Case
    {
        const char* name;
        fake::Fault fault;
        bool answer; // something comes back to the caller
    };
    // HTML pages return nothing; JSON answers without a token come back to the caller; none writes
    // the cache or changes the token.
    const Case cases[] = {
        {"html page", fake::Fault::nonJson(), false},
        {"bad gateway page", fake::Fault::nonJson(502), false},
        {"success without token", fake::Fault::answer(R"({"status":"sucesso"})"), true},
        {"empty object", fake::Fault::answer("{}"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub->setToken(QStringLiteral("anterior"));
        cloud.addFault("Login/Logar", c.fault);
        // true keeps the cache from answering in place of the injected failure.
        auto answer = hub->Autenticar(payload(), true);
        EXPECT_EQ(answer.has_value(), c.answer);
        EXPECT_FALSE(QFileInfo::exists(cacheFile()));
        EXPECT_EQ(hub->Token(), QStringLiteral("anterior"));
    }
}

TEST_F(LoginTest, UnreachableServiceRaisesToTheCallerWithTheReason)
{
    cloud.stop();
    // With the service unreachable, Autenticar throws LoginUnavailable instead of returning an
    // empty answer.
    try {
        hub->Autenticar(payload(), false);
        FAIL() << "no LoginUnavailable";
    } catch (const sync::LoginUnavailable& e) {
        // libcurl's words for a refused connection follow our own
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QLatin1String("autenticar: ")) &&
                    message.contains(QLatin1String("connect")))
            << e.what();
    }
}

TEST_F(LoginTest, NullPayloadGivesNothingAndSendsNothing)
{
    // A null payload returns an empty optional and sends nothing.
    EXPECT_FALSE(hub->Autenticar(Json(), false));
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(LoginTest, CacheFolderStaysInsideTheProgramFolder)
{
    // Emails holding path parts, "..", or nothing must still give a file path inside the root.
    for (const QString& email : {QStringLiteral("../../fora@x.test"), QStringLiteral("a/b@x.test"),
                                 QStringLiteral(".."), QString()}) {
        SCOPED_TRACE(email.toStdString());
        const QString file = sync::logincache::filePath(email, QStringLiteral("P"));
        const QString clean = QDir::cleanPath(file);
        EXPECT_TRUE(clean.startsWith(QDir::cleanPath(root()) + QLatin1Char('/')));
        // One '/' in the relative path means exactly one folder and a file below the root.
        EXPECT_EQ(QDir(QDir::cleanPath(root())).relativeFilePath(clean).count(QLatin1Char('/')), 1);
    }
    EXPECT_TRUE(sync::logincache::filePath(QStringLiteral("x@y.test"), QStringLiteral("S"))
                    .endsWith("/x@y.test/S_login.json"));
}

TEST_F(LoginTest, DeviceIdOfACompanyComesFromTheCacheFile)
{
    // Empty before any login, since there is no cache file.
    EXPECT_EQ(hub->GetDispositivoIdpk(QStringLiteral("20")), QString()); // no login yet
    login();
    const std::string deviceToken =
        Json::parse(requestsTo("Login/Logar").at(0).body)["dispositivo"]["dis_token"].get<std::string>();
    // The fake gives the device id it assigned to this device token for company 20; the hub must
    // read the same id from the cache, and company 99, not linked, gives empty.
    const long long second = cloud.deviceId(deviceToken, 20);
    ASSERT_GT(second, 0);
    EXPECT_EQ(hub->GetDispositivoIdpk(QStringLiteral("20")), QString::number(second));
    EXPECT_EQ(hub->GetDispositivoIdpk(QStringLiteral("99")), QString());
}

TEST_F(LoginTest, ApiAutenticarUsesTheSignedInUser)
{
    // With no credentials provider, ApiAutenticar sends nothing.
    hub->ApiAutenticar(); // nobody signed in: nothing happens
    EXPECT_TRUE(cloud.requests().empty());
    hub->setSessionCredentials([] {
        return std::optional<TSincronizacao::Credentials>(
            {QString::fromLatin1(kEmail), QString::fromLatin1(kSenha), QStringLiteral("7")});
    });
    // With a provider returning the email, password and user id 7, a single login goes out and
    // sets the token.
    hub->ApiAutenticar();
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    EXPECT_FALSE(hub->Token().isEmpty());
}

} // namespace
} // namespace zk::test

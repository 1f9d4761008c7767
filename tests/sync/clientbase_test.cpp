// The rules every client shares, through a small paged client of the product
// resource: the request shapes of both styles, paging, the re-login rule and
// its bound, and answers that end a run as incomplete.
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "support/event_wait.h"
#include "sync/apiaddress.h"
#include "sync_fixture.h"

#include <QCoreApplication>
#include <QThread>
#include <future>

namespace zk::test {
namespace {

using sync::RunResult;

// Pages through "Produto/Produto" and keeps the ids it was given.
class ProdutoProbe : public sync::TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    // When false, requests go through sendBuilder; when true, through sendAddress. The tests below
    // show the builder leaves out a blank company while the address style sends it empty.
    bool addressStyle = false;
    // With 2 per page, the five products take three pages, starting at 0, 2 and 4.
    int pageSize = 2;
    std::vector<long long> ids;

    RunResult run()
    {
        // The ids are cleared so that a repeated run in the same test counts only its own records.
        ids.clear();
        // fetchPages calls the first lambda once per page with the start offset and the total
        // flag, then hands each answer to the second lambda. The tests expect "S" on the first
        // page and "N" after it.
        return fetchPages(
            pageSize,
            [this](int start, const QString& flag) {
                sync::RestRequest r;
                r.resource = QStringLiteral("Produto/Produto");
                r.charsetUtf8 = true;
                // The parameters go on the wire in this order, and BuilderStyleRequestsAndPaging
                // checks that order.
                r.params = {{QStringLiteral("empresa_idpk"), EmpresaIdpk()},
                            {QStringLiteral("ultima_alteracao"), formatarDataConsulta(ultimaSincronizacao())},
                            {QStringLiteral("registro_inicial"), QString::number(start)},
                            {QStringLiteral("qtde_registros"), QString::number(pageSize)},
                            {QStringLiteral("total_registros"), flag},
                            {QStringLiteral("tipo_consulta"), QStringLiteral("D")}};
                return addressStyle ? sendAddress(r) : sendBuilder(r);
            },
            [this](const Json& answer) {
                for (const auto& rec : answer["registros"])
                    ids.push_back(rec["pro_idpk"].get<long long>());
                // Each page reports done, so paging goes on until the answers say the listing is
                // complete.
                return RunResult::done();
            });
    }
};

class ClientBaseTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // Five products of company 10, all with the same change time, so one run at pageSize 2
        // needs three requests.
        for (int id = 1; id <= 5; ++id)
            cloud.addRecord("produto", {{"pro_idpk", id},
                                        {"pro_empresa_idpk", 10},
                                        {"pro_descricao", "Produto " + std::to_string(id)},
                                        {"pro_ultima_alteracao", "02/01/2026 08:00:00"}});
        // The hub owns the client, so the pointer stays valid for the whole test.
        probe = &hub->client<ProdutoProbe>();
        hub->setEmpresaIdpk(QStringLiteral("10"));
    }

    ProdutoProbe* probe = nullptr;
};

TEST_F(ClientBaseTest, BuilderStyleRequestsAndPaging)
{
    login();
    // The log is cleared after login, so only the run's own requests are counted.
    cloud.clearLog();
    ASSERT_TRUE(probe->run());
    EXPECT_EQ(probe->ids, (std::vector<long long>{1, 2, 3, 4, 5}));

    auto requests = requestsTo("Produto/Produto");
    ASSERT_EQ(requests.size(), 3u);
    const char* starts[] = {"0", "2", "4"};
    const char* flags[] = {"S", "N", "N"};
    for (size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/api/v1/Produto/Produto");
        EXPECT_EQ(r.paramNames(),
                  (std::vector<std::string>{"empresa_idpk", "ultima_alteracao", "registro_inicial",
                                            "qtde_registros", "total_registros", "tipo_consulta"}));
        EXPECT_EQ(r.param("registro_inicial"), starts[i]);
        EXPECT_EQ(r.param("total_registros"), flags[i]);
        EXPECT_EQ(r.param("qtde_registros"), "2");
        EXPECT_EQ(r.param("ultima_alteracao"), "30-12-1899 00:00:00");
        EXPECT_EQ(r.header("Authorization").value_or(""), "Bearer " + hub->Token().toStdString());
        EXPECT_EQ(r.header("Accept").value_or(""), "application/json");
        EXPECT_EQ(r.header("Accept-Charset").value_or(""), "utf-8");
        // A GET carries no body, so no Content-Type header is expected.
        EXPECT_FALSE(r.header("Content-Type"));
    }
    // the blank in the date is percent-encoded on the wire
    EXPECT_NE(requests[0].rawQuery.find("ultima_alteracao=30-12-1899%2000%3A00%3A00"), std::string::npos);
}

TEST_F(ClientBaseTest, BlankCompanyIsLeftOutByTheBuilderAndSentEmptyByAddress)
{
    login();
    hub->setEmpresaIdpk(QString());
    cloud.clearLog();
    // The result is ignored; only the shape of the request matters here.
    probe->run(); // the service refuses a listing without company
    auto builder = requestsTo("Produto/Produto").at(0);
    EXPECT_FALSE(builder.param("empresa_idpk"));

    probe->addressStyle = true;
    cloud.clearLog();
    probe->run();
    auto address = requestsTo("Produto/Produto").at(0);
    EXPECT_EQ(address.param("empresa_idpk"), "");
    // rfind with position 0 equal to 0 means the raw query starts with an empty company parameter.
    EXPECT_EQ(address.rawQuery.rfind("empresa_idpk=&", 0), 0u);
    // address style with a token: the bearer header and no Accept or
    // Content-Type at all (neither the client's JSON defaults nor libcurl's own)
    EXPECT_TRUE(address.header("Authorization"));
    EXPECT_FALSE(address.header("Accept")) << *address.header("Accept");
    EXPECT_FALSE(address.header("Content-Type"));
}

TEST_F(ClientBaseTest, NoTotalInTheFirstAnswerMeansOnePage)
{
    login();
    // The answer has two records and no total, so fetchPages stops after the first page even
    // though five products exist.
    cloud.addFault(
        "Produto/Produto",
        fake::Fault::answer(R"({"status":"sucesso","registros":[{"pro_idpk":1},{"pro_idpk":2}]})"));
    cloud.clearLog();
    EXPECT_TRUE(probe->run());
    EXPECT_EQ(requestsTo("Produto/Produto").size(), 1u);
}

TEST_F(ClientBaseTest, ExpiredTokenIsRenewedAndTheSameRequestRepeatedOnce)
{
    login();
    const QString oldToken = hub->Token();
    // After the expired token is rejected, the expected order is the rejected page, one login, and
    // then the same page again with the new token.
    cloud.expireTokens();
    cloud.clearLog();
    ASSERT_TRUE(probe->run());
    EXPECT_EQ(probe->ids.size(), 5u);

    auto all = cloud.requests();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0].resource, "Produto/Produto");
    EXPECT_EQ(all[1].resource, "Login/Logar");
    EXPECT_EQ(all[2].resource, "Produto/Produto");
    // The identical query shows the retry resumes at the rejected page instead of starting over.
    EXPECT_EQ(all[0].rawQuery, all[2].rawQuery); // same page again
    EXPECT_EQ(all[0].header("Authorization").value_or(""), "Bearer " + oldToken.toStdString());
    EXPECT_EQ(all[2].header("Authorization").value_or(""), "Bearer " + hub->Token().toStdString());
    EXPECT_NE(hub->Token(), oldToken);
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    EXPECT_TRUE(refusedUsers.isEmpty());
}

TEST_F(ClientBaseTest, NoAnswerTriggersTheReloginToo)
{
    struct Case
    {
        const char* name;
        fake::Fault fault;
    };
    const Case cases[] = {
        {"no answer in time", fake::Fault::stall()},
        {"connection closed", fake::Fault::closeConnection()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This is set up afresh inside the loop because both cases run in one test, with a login
        // and a cleared log each time.
        stallTimeoutUntilRelogin(*probe, *hub, kStallTimeoutMs);
        login();
        cloud.clearLog();
        cloud.addFault("Produto/Produto", c.fault);
        EXPECT_TRUE(probe->run());
        EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
        EXPECT_EQ(probe->ids.size(), 5u);
    }
}

TEST_F(ClientBaseTest, RejectedForeverEndsAfterOneRelogin)
{
    login();
    cloud.clearLog();
    // always() rejects every request, so the run shows the bound: two product requests around one
    // login, then it stops.
    cloud.addFault("Produto/Produto", fake::Fault::unauthorized().always());
    RunResult r = probe->run();
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(requestsTo("Produto/Produto").size(), 2u);
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    EXPECT_TRUE(refusedUsers.isEmpty()); // the login itself went well
}

TEST_F(ClientBaseTest, RefusedReloginClearsCredentialsAndStopsWithoutAnotherRequest)
{
    login();
    cloud.expireTokens();
    // An "erro" envelope from the login counts as a refusal. The credentials of user "7" are
    // cleared, both tokens are emptied, the auth file is removed, and one error box shows the
    // service's message.
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada."})"));
    cloud.clearLog();
    EXPECT_FALSE(probe->run());
    // Only the first rejected request is sent, because nothing is retried once the login is
    // refused.
    EXPECT_EQ(requestsTo("Produto/Produto").size(), 1u);
    EXPECT_EQ(refusedUsers, QStringList{QStringLiteral("7")});
    EXPECT_TRUE(hub->Token().isEmpty());
    EXPECT_TRUE(probe->Token().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(hub->AuthFilePath()));
    auto boxes = screens->callsOf(QStringLiteral("MostrarErro"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].args.value(0), QStringLiteral("Erro ao autenticar: Senha alterada."));
}

TEST_F(ClientBaseTest, RefusalSeenOnAWorkerIsHandledOnTheMainThread)
{
    login();
    cloud.expireTokens();
    cloud.addFault("Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Bloqueado."})"));
    bool onMainThread = false;
    hub->setCredentialsRefusedHandler([&](const QString&) {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });

    // The run goes to another thread while this thread processes events, because the handler is
    // expected to run on the main thread.
    auto run = std::async(std::launch::async, [&] { return probe->run(); });
    const auto deadline = std::chrono::steady_clock::now() + kEventWait;
    while (run.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents();
    // The zero-length wait makes a run that never finished fail here instead of blocking inside
    // get.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(run.get());
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(screens->callsOf(QStringLiteral("MostrarErro")).size(), 1u);
}

TEST_F(ClientBaseTest, TransientReloginFailureKeepsCredentials)
{
    login();
    cloud.expireTokens();
    // A non-JSON 502 from the login is treated as passing trouble. There is no refusal and no
    // error box, the credentials are kept, and only the token is emptied.
    cloud.addFault("Login/Logar", fake::Fault::nonJson(502));
    EXPECT_FALSE(probe->run());
    EXPECT_TRUE(refusedUsers.isEmpty());
    EXPECT_TRUE(screens->callsOf(QStringLiteral("MostrarErro")).empty());
    EXPECT_TRUE(hub->Token().isEmpty());

    // the next run logs in again with the same credentials
    cloud.clearLog();
    // The next run logs in again with the kept credentials and fetches all five products.
    EXPECT_TRUE(probe->run());
    EXPECT_EQ(requestsTo("Login/Logar").size(), 1u);
    EXPECT_EQ(probe->ids.size(), 5u);
}

TEST_F(ClientBaseTest, UnreachableLoginDuringReloginReachesTheCaller)
{
    login();
    cloud.expireTokens();
    cloud.addFault("Login/Logar", fake::Fault::closeConnection());
    // A closed connection during the re-login throws LoginUnavailable out of run instead of
    // returning an incomplete result.
    EXPECT_THROW(probe->run(), sync::LoginUnavailable);
    EXPECT_TRUE(refusedUsers.isEmpty());
}

TEST_F(ClientBaseTest, AnswersThatEndTheRunIncomplete)
{
    struct Case
    {
        const char* name;
        fake::Fault fault;
        size_t requests;
    };
    // after(1) lets the first page through and cuts the second, so that case makes 2 requests;
    // every other case stops at 1.
    const Case cases[] = {
        {"html instead of json", fake::Fault::nonJson(), 1},
        {"server error", fake::Fault::serverError(), 1},
        {"erro envelope", fake::Fault::answer(R"({"status":"erro","mensagem":"x"})"), 1},
        {"no registros", fake::Fault::answer(R"({"status":"sucesso"})"), 1},
        {"short first page", fake::Fault::truncatedPage(), 1},
        {"short second page", fake::Fault::truncatedPage().after(1), 2},
    };
    login();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.clearLog();
        cloud.addFault("Produto/Produto", c.fault);
        RunResult r = probe->run();
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.reason.isEmpty());
        EXPECT_EQ(requestsTo("Produto/Produto").size(), c.requests);
        // None of these answers leads to a re-login.
        EXPECT_TRUE(requestsTo("Login/Logar").empty());
        // The injected answers are cleared after each case so the next case starts without them.
        cloud.clearFaults();
    }
}

TEST_F(ClientBaseTest, ARequestWithoutAnswerCarriesTheHttpLayersReasonToTheRunAndTheErrorLog)
{
    struct Case
    {
        const char* name;
        fake::Fault fault;
        const char* reason; // the HTTP layer's words
    };
    // This ties the expected "1000 ms" text to the constant used for the time-out.
    static_assert(kStallTimeoutMs == 1000, "the time-out below is this one");
    const Case cases[] = {
        {"time-out", fake::Fault::stall(), "Time-out: nothing received for 1000 ms"},
        {"connection cut", fake::Fault::closeConnection(), "transfer closed with"},
    };
    login();
    // An empty procedure turns off the re-login, so a request with no answer ends the run at once.
    probe->setReauthentication({}); // one request, answered or not
    probe->setTimeoutOverride(kStallTimeoutMs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList logged;
        setErrorSink([&](const QString& message, const QString&, const QString& label) {
            logged << label + QLatin1String(": ") + message;
        });
        cloud.addFault("Produto/Produto", c.fault);
        const RunResult r = probe->run();
        // The sink is reset before the expectations, so an early ASSERT return cannot leave it
        // capturing for later tests.
        setErrorSink({});
        cloud.clearFaults();
        EXPECT_FALSE(r);
        // The reason is "página 0" for the first page's start, then the HTTP layer's own words.
        EXPECT_TRUE(r.reason.startsWith(QString::fromUtf8("página 0: sem resposta do serviço: ") + c.reason))
            << r.reason.toStdString();
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].startsWith(QLatin1String("Produto/Produto: "))) << logged[0].toStdString();
        EXPECT_TRUE(logged[0].contains(QLatin1String(c.reason))) << logged[0].toStdString();
    }
}

TEST_F(ClientBaseTest, ARequestCutByTheProgramClosingEndsTheRunWithoutAnErrorRow)
{
    login();
    probe->setReauthentication({});
    QStringList logged;
    setErrorSink([&](const QString& message, const QString&, const QString&) { logged << message; });
    // Shutdown is switched on only around this one run and switched off right after, so later
    // tests run normally.
    TMyThread::beginShutdown();
    const RunResult r = probe->run();
    TMyThread::beginShutdown(false);
    setErrorSink({});
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.reason.contains(QLatin1String("Cancelled: the program is closing")))
        << r.reason.toStdString();
    // A cancellation caused by closing is not written to the error log.
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(ClientBaseTest, WithoutReloginProcedureTheAnswerIsProcessedAsItIs)
{
    // A default-constructed Procedure means no re-login. Since no login happened, the 401 sent
    // without a token is handled as an ordinary answer.
    sync::TSincronizacaoPai::Procedure none;
    probe->setReauthentication(none);
    EXPECT_FALSE(probe->run()); // 401 without token: incomplete, no login
    EXPECT_EQ(requestsTo("Produto/Produto").size(), 1u);
    EXPECT_TRUE(requestsTo("Login/Logar").empty());
}

// Writes pages of units through the shared record writer.
class UnidadeProbe : public sync::TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;
    PageWrite write(const Json& registros)
    {
        // The arguments are the table, its key column and the label written to the error log.
        return gravarRegistros(registros, QStringLiteral("produto_unidade"), QStringLiteral("pru_idpk"),
                               QStringLiteral("GetUnidade"));
    }
};

TEST_F(ClientBaseTest, RecordWriterSkipsAndLogsBadRecordsAndRestoresForeignKeys)
{
    QStringList logged;
    setErrorSink([&](const QString&, const QString&, const QString& label) { logged << label; });
    auto& probe = hub->client<UnidadeProbe>();
    // Of these five entries, the null, the empty object and the one without pru_idpk are skipped,
    // which gives 2 stored and 3 skipped.
    auto first = probe.write(Json::parse(R"([
        {"pru_idpk": 1, "pru_descricao": "UNIDADE", "pru_sigla": "UN"},
        null,
        {},
        {"pru_descricao": "SEM CHAVE"},
        {"pru_idpk": 2, "pru_descricao": "CAIXA"}])"));
    EXPECT_EQ(first.stored, 2);
    EXPECT_EQ(first.skipped, 3);
    // The three bad records together produce a single log entry for the page.
    EXPECT_EQ(logged, QStringList{QStringLiteral("GetUnidade")});

    // a later page writes over the stored row, keeping the columns it lacks
    auto second = probe.write(Json::parse(R"([{"pru_idpk": 1, "pru_descricao": "UNIDADE NOVA"}])"));
    EXPECT_EQ(second.stored, 1);
    Database& db = hub->ConexaoWeb();
    EXPECT_EQ(db.scalar(QStringLiteral("select pru_descricao || '/' || pru_sigla from produto_unidade where "
                                       "pru_idpk = 1"))
                  .toString(),
              QStringLiteral("UNIDADE NOVA/UN"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from produto_unidade")).toInt(), 2);
    // Foreign keys are back on after the write.
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    setErrorSink({});
}

TEST(ApiAddressTest, RootAndQueryDates)
{
    // The variable overrides the default root, and the path "/api/v1" is appended to it.
    qputenv("ZELKORIA_API_URL", "http://127.0.0.1:1234");
    EXPECT_EQ(sync::ApiRoot(QStringLiteral("P")), QStringLiteral("http://127.0.0.1:1234/api/v1"));
    qunsetenv("ZELKORIA_API_URL");
    EXPECT_TRUE(sync::ApiRoot(QStringLiteral("P")).startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(sync::ApiRoot(QStringLiteral("S")).endsWith(QStringLiteral("/api/v1")));
    EXPECT_NE(sync::ApiRoot(QStringLiteral("S")), sync::ApiRoot(QStringLiteral("P")));

    using P = sync::TSincronizacaoPai;
    EXPECT_EQ(P::formatarDataConsulta(P::momentoZero()), QStringLiteral("30-12-1899 00:00:00"));
    // An invalid QDateTime is formatted the same way as momentoZero.
    EXPECT_EQ(P::formatarDataConsulta(QDateTime()), QStringLiteral("30-12-1899 00:00:00"));
    // The format is day-month-year with two-digit fields, and the hour, minute and second are
    // zero-padded.
    EXPECT_EQ(P::formatarDataConsulta(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))),
              QStringLiteral("07-03-2026 09:05:04"));
}

} // namespace
} // namespace zk::test

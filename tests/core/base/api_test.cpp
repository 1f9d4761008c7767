#include "core/base/api.h"
#include "core/base/mythread.h"
#include "support/event_wait.h"
#include "support/loopback_server.h"
#include "support/named_rows.h"
#include "support/temp_data_root.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using zk::Json;
using zk::test::LoopbackServer;
using zk::test::Route;

zk::ApiPtr client(int timeoutMs = 3000)
{
    return zk::TApi::New(QString(), timeoutMs, timeoutMs);
}

TEST(ApiTest, EveryVerbReachesTheServerWithItsBody)
{
    LoopbackServer server;
    for (const char* m : {"GET", "HEAD", "DELETE", "POST", "PUT", "PATCH"})
        server.on(m, "/r", Route::ok(R"({"ok":true})"));
    Json body = {{"nome", "João"}, {"n", 1}};
    const std::string ascii = R"({"nome":"Jo\u00e3o","n":1})";

    const struct
    {
        const char* method;
        std::function<zk::ResponsePtr(const QString&)> call;
        std::string expectedBody;
    } cases[] = {
        {"GET", [](const QString& u) { return client()->Get(u); }, ""},
        {"HEAD", [](const QString& u) { return client()->Head(u); }, ""},
        {"DELETE", [](const QString& u) { return client()->Delete(u); }, ""},
        {"POST", [&](const QString& u) { return client()->Post(u, body); }, ascii},
        {"PUT", [&](const QString& u) { return client()->Put(u, body); }, ascii},
        {"PATCH", [&](const QString& u) { return client()->Patch(u, body); }, ascii},
        {"POST", [](const QString& u) { return client()->Post(u, Json()); }, ""},
        {"POST", [](const QString& u) { return client()->PostText(u, "raw text"); }, "raw text"},
        {"PATCH", [](const QString& u) { return client()->PatchText(u, "p"); }, "p"},
        {"POST",
         [](const QString& u) {
             return client()->PostLines(u, {"a", "b\r\nc"});
         },
         "abc"},
    };
    for (const auto& c : cases) {
        const zk::ResponsePtr r = c.call(server.url("/r?x=1"));
        ASSERT_TRUE(r) << c.method;
        EXPECT_EQ(r->statusCode(), 200) << c.method << " " << r->errorText().toStdString();
        const auto req = server.lastRequest();
        EXPECT_EQ(req.method, c.method);
        EXPECT_EQ(req.path, "/r");
        EXPECT_EQ(req.query, "x=1");
        EXPECT_EQ(req.body, c.expectedBody) << c.method;
        if (std::string(c.method) != "HEAD") {
            EXPECT_EQ(r->GetResponseData(), R"({"ok":true})") << c.method;
        }
    }
    // A POST without a body still says so.
    client()->Post(server.url("/r"), Json());
    EXPECT_EQ(server.lastRequest().header("Content-Length"), "0");
}

TEST(ApiTest, DefaultHeadersOnlyWithoutCustomOnes)
{
    LoopbackServer server;
    server.on("*", "/h", Route::ok("{}"));

    zk::TApi::New("Basic abc", 3000, 3000)->Post(server.url("/h"), Json::object());
    auto req = server.lastRequest();
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    EXPECT_EQ(req.header("Accept"), "application/json");
    EXPECT_EQ(req.header("Authorization"), "Basic abc");

    // An empty value adds nothing, so the defaults still go out.
    client()->HeaderCustom("X-Empty", "")->Get(server.url("/h"));
    EXPECT_EQ(server.lastRequest().header("Accept"), "application/json");

    client()
        ->HeaderCustom("Authorization", "Bearer tok")
        ->HeaderCustom("X-Sig", "a=b=")
        ->Post(server.url("/h"), Json{{"a", 1}});
    req = server.lastRequest();
    EXPECT_EQ(req.header("Authorization"), "Bearer tok");
    EXPECT_EQ(req.header("X-Sig"), "a=b=");
    EXPECT_FALSE(req.hasHeader("Content-Type"));
    EXPECT_FALSE(req.hasHeader("Accept"));
    EXPECT_EQ(req.body, R"({"a":1})");

    // Setting a header again replaces its value: one header goes out.
    client()
        ->HeaderCustom("Authorization", "Bearer old")
        ->HeaderCustom("authorization", "Bearer new")
        ->Get(server.url("/h"));
    req = server.lastRequest();
    const auto authorizations = std::count_if(req.headers.begin(), req.headers.end(), [](const auto& h) {
        return h.first == "Authorization" || h.first == "authorization";
    });
    EXPECT_EQ(authorizations, 1);
    EXPECT_EQ(req.header("Authorization"), "Bearer new");

    // A line break cannot smuggle a second header in.
    client()->HeaderCustom("X-A", "v\r\nX-Injected: 1")->Get(server.url("/h"));
    EXPECT_FALSE(server.lastRequest().hasHeader("X-Injected"));
}

TEST(ApiTest, StatusesAndTheCommunicationHook)
{
    LoopbackServer server;
    const struct
    {
        int status;
        bool hook;
    } cases[] = {{200, false}, {204, false}, {226, true}, {404, true}, {500, true}};
    for (const auto& c : cases) {
        server.on("*", "/s", Route::withStatus(c.status, c.status == 204 ? "" : "body"));
        int hookStatus = -1;
        QString hookError;
        const auto r = client()
                           ->setOnCommunicationError([&](int s, const QString&, const QString& e) {
                               hookStatus = s;
                               hookError = e;
                           })
                           ->Get(server.url("/s"));
        EXPECT_EQ(r->statusCode(), c.status);
        EXPECT_EQ(hookStatus != -1, c.hook) << c.status;
        if (c.hook) {
            EXPECT_EQ(hookError, "Endpoint: " + server.url("/s"));
        }
        if (c.status != 204) {
            EXPECT_EQ(r->GetResponseData(), "body");
        }
    }
    EXPECT_EQ(client()->Get(server.url("/s"))->statusText(), "Internal Server Error");
    // POST hands the answer's body to the hook instead; PUT and PATCH name
    // the endpoint like every other verb.
    const QString endpoint = "Endpoint: " + server.url("/s");
    const struct
    {
        const char* verb;
        std::function<void(const zk::ApiPtr&, const QString&)> call;
        QString expected;
    } verbs[] = {
        {"POST json", [](const zk::ApiPtr& a, const QString& u) { a->Post(u, Json::object()); }, "body"},
        {"POST text", [](const zk::ApiPtr& a, const QString& u) { a->PostText(u, "t"); }, "body"},
        {"POST lines", [](const zk::ApiPtr& a, const QString& u) { a->PostLines(u, {"l"}); }, "body"},
        {"PUT json", [](const zk::ApiPtr& a, const QString& u) { a->Put(u, Json::object()); }, endpoint},
        {"PATCH json", [](const zk::ApiPtr& a, const QString& u) { a->Patch(u, Json::object()); }, endpoint},
        {"PATCH text", [](const zk::ApiPtr& a, const QString& u) { a->PatchText(u, "t"); }, endpoint},
    };
    for (const auto& v : verbs) {
        QString hookError;
        const auto api =
            client()->setOnCommunicationError([&](int, const QString&, const QString& e) { hookError = e; });
        v.call(api, server.url("/s"));
        EXPECT_EQ(hookError, v.expected) << v.verb;
    }
}

TEST(ApiTest, NoAnswerGivesStatusZeroWithinTheTimeOut)
{
    // The slow answers never come while the test runs (the server's stop
    // ends their wait): only the client's own time-out can end those calls,
    // however slow the machine.
    LoopbackServer server;
    Route slow = Route::ok("late");
    slow.delayMs = zk::test::kEventWaitMs;
    server.on("*", "/slow", slow);
    Route stall = Route::ok(std::string(1000, 'x'));
    stall.fault = Route::Fault::StallMidBody;
    stall.stallMs = zk::test::kEventWaitMs;
    server.on("*", "/stall", stall);
    server.on("*", "/close", Route::fault_(Route::Fault::CloseWithoutAnswer));
    server.on("*", "/garbage", Route::fault_(Route::Fault::Garbage));
    Route cut = Route::ok(std::string(1000, 'x'));
    cut.fault = Route::Fault::TruncatedBody;
    server.on("*", "/cut", cut);

    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackServer::closedPort());
    // The reason names what happened: ours for a stall, libcurl's otherwise.
    const struct
    {
        const char* name;
        QString url;
        const char* reason;
    } cases[] = {
        {"no answer in time", server.url("/slow"), "Time-out: nothing received for 300 ms"},
        {"stalled body", server.url("/stall"), "Time-out: nothing received for 300 ms"},
        {"closed without answer", server.url("/close"), "Empty reply from server"},
        {"not http", server.url("/garbage"), "HTTP/0.9 when not allowed"},
        {"cut body", server.url("/cut"), "transfer closed with"},
        {"refused", refused, "Couldn't connect to server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString internal;
        const auto r = client(300)->setOnInternalError([&](const QString& e) { internal = e; })->Get(c.url);
        EXPECT_EQ(r->statusCode(), 0);
        EXPECT_TRUE(r->errorText().contains(QLatin1String(c.reason))) << r->errorText().toStdString();
        EXPECT_EQ(internal, r->errorText());
    }
}

TEST(ApiTest, ATransferInFlightEndsOnceTheProgramBeginsToClose)
{
    // The answer never comes while the test runs, and the client's own
    // time-out is longer than any wait of the suite: only the close can end
    // the call.
    LoopbackServer server;
    Route slow = Route::ok("late");
    slow.delayMs = zk::test::kEventWaitMs;
    server.on("*", "/slow", slow);
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        zk::TMyThread::beginShutdown();
    });
    const auto r = client(2 * zk::test::kEventWaitMs)->Get(server.url("/slow"));
    closer.join();
    zk::TMyThread::beginShutdown(false);
    EXPECT_EQ(r->statusCode(), 0);
    EXPECT_TRUE(r->errorText().startsWith("Cancelled: the program is closing"))
        << r->errorText().toStdString();
}

TEST(ApiTest, SlowButFlowingAnswerIsNotCut)
{
    LoopbackServer server;
    Route r = Route::ok("0123456789");
    r.fault = Route::Fault::StallMidBody;
    r.stallMs = 150;
    r.delayMs = 150;
    server.on("GET", "/f", r);
    // The time-out is far above each gap, so that a busy machine that stretches
    // a gap does not cut the answer.
    EXPECT_EQ(client(5000)->Get(server.url("/f"))->GetResponseData(), "0123456789");
}

// A listener that greets like an FTP server and counts who connects: were the
// http-only rule broken, libcurl would reach it, where a refused protocol and
// a closed port would otherwise look alike.
class FtpLikeListener
{
public:
    FtpLikeListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            ADD_FAILURE() << "no listener";
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd pfd{fd_, POLLIN, 0};
                if (::poll(&pfd, 1, 20) <= 0)
                    continue;
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0)
                    continue;
                ++connections_;
                const char greeting[] = "220 pronto\r\n";
                (void)::send(c, greeting, sizeof greeting - 1, MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~FtpLikeListener()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    QString url() const { return QStringLiteral("ftp://127.0.0.1:%1/x").arg(port_); }
    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

TEST(ApiTest, OnlyHttpAndHttpsAreSpokenAndFollowed)
{
    QTemporaryDir local;
    const QString localFile = local.filePath("local.txt");
    {
        QFile f(localFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo local");
    }
    const QString fileUrl = QStringLiteral("file://") + localFile;
    FtpLikeListener ftp;
    LoopbackServer server;
    server.on("GET", "/target", Route::ok("arrived"));
    server.on("GET", "/to-http", Route::redirect(302, server.url("/target").toStdString()));
    server.on("GET", "/to-file", Route::redirect(302, fileUrl.toStdString()));
    server.on("GET", "/to-ftp", Route::redirect(301, ftp.url().toStdString()));

    EXPECT_EQ(client()->Get(server.url("/to-http"))->GetResponseData(), "arrived");
    const struct
    {
        const char* name;
        QString url;
    } refused[] = {
        {"redirect to file", server.url("/to-file")},
        {"redirect to ftp", server.url("/to-ftp")},
        {"file address", fileUrl},
        {"ftp address", ftp.url()},
        {"gopher address", QStringLiteral("gopher://127.0.0.1/")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto r = client()->Get(c.url);
        EXPECT_EQ(r->statusCode(), 0);
        EXPECT_TRUE(r->body().isEmpty());
        EXPECT_FALSE(r->GetResponseData().contains("conteudo local"));
        EXPECT_TRUE(r->errorText().contains("not supported")) << r->errorText().toStdString();
    }
    EXPECT_EQ(ftp.connections(), 0);
}

// --- redirects of the verbs that send or change something --------------------

struct RedirectRow
{
    const char* name;
    const char* method;
    int status;
    bool followed;
};
void PrintTo(const RedirectRow& r, std::ostream* os)
{
    *os << r.method << " answered " << r.status;
}

const RedirectRow kRedirectRows[] = {
    {"Post301", "POST", 301, false},     {"Post302", "POST", 302, false},
    {"Post303", "POST", 303, false},     {"Post307", "POST", 307, true},
    {"Post308", "POST", 308, true},      {"Put302", "PUT", 302, false},
    {"Put303", "PUT", 303, false},       {"Put307", "PUT", 307, true},
    {"Patch303", "PATCH", 303, false},   {"Patch308", "PATCH", 308, true},
    {"Delete302", "DELETE", 302, false}, {"Delete303", "DELETE", 303, false},
    {"Delete307", "DELETE", 307, true},  {"Get302", "GET", 302, true},
    {"Get303", "GET", 303, true},        {"Get307", "GET", 307, true},
};

zk::ResponsePtr sendWithVerb(const char* method, const QString& url, const Json& body)
{
    const std::string m = method;
    if (m == "POST")
        return client()->Post(url, body);
    if (m == "PUT")
        return client()->Put(url, body);
    if (m == "PATCH")
        return client()->Patch(url, body);
    if (m == "DELETE")
        return client()->Delete(url);
    return client()->Get(url);
}

class RedirectTable : public ::testing::TestWithParam<RedirectRow>
{
};

TEST_P(RedirectTable, OnlyARedirectThatResendsMethodAndBodyIsFollowedByAWrite)
{
    const RedirectRow& row = GetParam();
    LoopbackServer server;
    server.on("*", "/from", Route::redirect(row.status, "/to?y=2"));
    server.on("*", "/to", Route::ok(R"({"status":"sucesso"})"));
    const Json body = {{"registro", 1}};

    const zk::ResponsePtr r = sendWithVerb(row.method, server.url("/from?x=1"), body);

    ASSERT_GE(server.requestCount(), 1u);
    EXPECT_EQ(server.requests().front().method, row.method);
    if (!row.followed) {
        // The redirect is the answer: a failure status, not the next page's body.
        EXPECT_EQ(r->statusCode(), row.status) << r->errorText().toStdString();
        EXPECT_EQ(server.requestCount(), 1u);
        return;
    }
    EXPECT_EQ(r->statusCode(), 200) << r->errorText().toStdString();
    EXPECT_EQ(r->GetResponseData(), R"({"status":"sucesso"})");
    ASSERT_EQ(server.requestCount(), 2u);
    const auto to = server.lastRequest();
    EXPECT_EQ(to.path, "/to");
    EXPECT_EQ(to.query, "y=2");
    const std::string m = row.method;
    const bool resendsTheWrite = m != "GET" && (row.status == 307 || row.status == 308);
    EXPECT_EQ(to.method, resendsTheWrite ? m : std::string("GET"));
    EXPECT_EQ(to.body, resendsTheWrite && m != "DELETE" ? body.dump() : std::string());
}

INSTANTIATE_TEST_SUITE_P(Verbs, RedirectTable, ::testing::ValuesIn(kRedirectRows), zk::test::RowName{});

TEST(ApiTest, AWriteFollowedWithinItsOriginKeepsItsCredentialsAndStaysBounded)
{
    LoopbackServer server;
    server.on("*", "/same", Route::redirect(307, server.url("/to").toStdString()));
    server.on("*", "/to", Route::ok("{}"));
    const Json body = {{"a", 1}};

    client()
        ->HeaderCustom("Authorization", "Bearer tok")
        ->HeaderCustom("X-Sig", "s")
        ->Put(server.url("/same"), body);
    auto req = server.lastRequest();
    EXPECT_EQ(req.path, "/to");
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.header("Authorization"), "Bearer tok");
    EXPECT_EQ(req.header("X-Sig"), "s");
    EXPECT_FALSE(req.hasHeader("Content-Type")); // still the custom headers alone
    EXPECT_EQ(req.body, body.dump());

    // The client's own authorization goes on too; the defaults stay.
    zk::TApi::New("Basic abc", 3000, 3000)->Post(server.url("/same"), body);
    req = server.lastRequest();
    EXPECT_EQ(req.header("Authorization"), "Basic abc");
    EXPECT_EQ(req.header("Content-Type"), "application/json");

    // A redirect that never ends is an answer that went no further, not a
    // missing one: its status stays.
    server.on("*", "/loop", Route::redirect(307, "/loop"));
    const std::size_t before = server.requestCount();
    const auto r = client()->Post(server.url("/loop"), body);
    EXPECT_EQ(r->statusCode(), 307);
    EXPECT_TRUE(r->errorText().contains("redirects")) << r->errorText().toStdString();
    EXPECT_EQ(server.requestCount() - before, 6u); // the request and five redirects
}

// Where a write's 307 or 308 may lead. In `location`, {self} stands for the
// port of the server that answers the redirect, {other} for another loopback
// server's and {ftp} for a listener that is not HTTP; null: no Location.
struct WriteRedirectRow
{
    const char* name;
    const char* method;
    int status;
    const char* location;
    bool followed;
    const char* reason; // what the error text names when not followed
};
void PrintTo(const WriteRedirectRow& r, std::ostream* os)
{
    *os << r.method << " answered " << r.status << " to " << (r.location ? r.location : "(nothing)");
}

const WriteRedirectRow kWriteRedirectRows[] = {
    {"RelativePath", "POST", 307, "/to?y=2", true, ""},
    {"FullAddressOfTheSameOrigin", "PUT", 308, "http://127.0.0.1:{self}/to?y=2", true, ""},
    {"SchemeRelativeToTheSameOrigin", "PATCH", 307, "//127.0.0.1:{self}/to?y=2", true, ""},
    {"AnotherPort", "POST", 307, "http://127.0.0.1:{other}/to?y=2", false, "another origin"},
    {"SchemeRelativeToAnotherPort", "POST", 308, "//127.0.0.1:{other}/to?y=2", false, "another origin"},
    {"AnotherNameOfTheSameMachine", "PUT", 307, "http://localhost:{self}/to?y=2", false, "another origin"},
    {"AnotherScheme", "DELETE", 308, "https://127.0.0.1:{self}/to?y=2", false, "another origin"},
    {"UserInfoNamingTheOrigin", "POST", 307, "http://127.0.0.1:{self}@localhost:{other}/to", false,
     "another origin"},
    {"AnotherProtocol", "POST", 307, "ftp://127.0.0.1:{ftp}/to", false, "another origin"},
    {"NoLocation", "POST", 308, nullptr, false, "Location"},
    // The origin as libcurl's URL parser reads it: a scheme's capitals are
    // no other scheme, but a host spelled in full-width digits is no host
    // the request went to, and credentials in the Location are never sent.
    {"SchemeInCapitalsOfTheSameOrigin", "POST", 307, "HTTP://127.0.0.1:{self}/to?y=2", true, ""},
    {"FullWidthHostOfTheSameOrigin", "POST", 307,
     "http://\uFF11\uFF12\uFF17\uFF0E\uFF10\uFF0E\uFF10\uFF0E\uFF11:{self}/to?y=2", false,
     "unusable Location"},
    {"CredentialsOnTheSameOrigin", "PUT", 307, "http://user:password@127.0.0.1:{self}/to?y=2", false,
     "credentials"},
    {"UserNameOnTheSameOrigin", "POST", 308, "http://user@127.0.0.1:{self}/to?y=2", false, "credentials"},
    {"EmptyUserInfoOnTheSameOrigin", "PATCH", 307, "http://:@127.0.0.1:{self}/to?y=2", false, "credentials"},
};

// location with {self}, {other} and {ftp} replaced by those ports.
std::string withPorts(std::string location, int self, int other, int ftp)
{
    for (const auto& [mark, port] :
         {std::pair<std::string, int>{"{self}", self}, {"{other}", other}, {"{ftp}", ftp}}) {
        for (auto at = location.find(mark); at != std::string::npos; at = location.find(mark))
            location.replace(at, mark.size(), std::to_string(port));
    }
    return location;
}

class WriteRedirectTable : public ::testing::TestWithParam<WriteRedirectRow>
{
};

TEST_P(WriteRedirectTable, AWriteGoesOnOnlyWithinItsOrigin)
{
    const WriteRedirectRow& row = GetParam();
    LoopbackServer server;
    LoopbackServer elsewhere;
    FtpLikeListener ftp;
    if (row.location) {
        server.on("*", "/from",
                  Route::redirect(row.status,
                                  withPorts(row.location, server.port(), elsewhere.port(), ftp.port())));
    } else {
        server.on("*", "/from", Route::withStatus(row.status, R"({"status":"sucesso"})"));
    }
    server.on("*", "/to", Route::ok(R"({"status":"sucesso"})"));
    elsewhere.on("*", "/to", Route::ok(R"({"status":"sucesso"})"));
    const Json body = {{"registro", 1}};

    const zk::ResponsePtr r = sendWithVerb(row.method, server.url("/from?x=1"), body);

    EXPECT_EQ(elsewhere.requestCount(), 0u);
    EXPECT_EQ(ftp.connections(), 0);
    if (!row.followed) {
        // The redirect itself is the answer, with its status and why it
        // went no further.
        EXPECT_EQ(r->statusCode(), row.status) << r->errorText().toStdString();
        EXPECT_TRUE(r->errorText().contains(row.reason)) << r->errorText().toStdString();
        EXPECT_FALSE(r->errorText().contains("password")) << r->errorText().toStdString();
        EXPECT_FALSE(r->ok());
        EXPECT_EQ(server.requestCount(), 1u);
        return;
    }
    EXPECT_EQ(r->statusCode(), 200) << r->errorText().toStdString();
    EXPECT_TRUE(r->errorText().isEmpty()) << r->errorText().toStdString();
    ASSERT_EQ(server.requestCount(), 2u);
    const auto to = server.lastRequest();
    EXPECT_EQ(to.path, "/to");
    EXPECT_EQ(to.query, "y=2");
    EXPECT_EQ(to.method, row.method);
    EXPECT_EQ(to.body, server.requests().front().body);
}

INSTANTIATE_TEST_SUITE_P(Verbs, WriteRedirectTable, ::testing::ValuesIn(kWriteRedirectRows),
                         zk::test::RowName{});

// A reading verb follows its redirects as libcurl does, wherever they lead,
// but never sends credentials a Location names: that redirect is the answer.
// `verb` is GET, HEAD or DOWNLOAD (a GET saved to a file).
struct ReadRedirectRow
{
    const char* name;
    const char* verb;
    const char* location; // {self} and {other} as in WriteRedirectRow
    bool followed;
};
void PrintTo(const ReadRedirectRow& r, std::ostream* os)
{
    *os << r.verb << " redirected to " << r.location;
}

const ReadRedirectRow kReadRedirectRows[] = {
    {"GetToTheSameOrigin", "GET", "http://127.0.0.1:{self}/to", true},
    {"GetToAnotherOrigin", "GET", "http://localhost:{other}/to", true},
    {"GetWithCredentials", "GET", "http://user:password@127.0.0.1:{self}/to", false},
    {"GetWithCredentialsElsewhere", "GET", "http://user:password@localhost:{other}/to", false},
    {"HeadWithCredentials", "HEAD", "http://user:password@127.0.0.1:{self}/to", false},
    {"DownloadToTheSameOrigin", "DOWNLOAD", "http://127.0.0.1:{self}/to", true},
    {"DownloadWithAUserName", "DOWNLOAD", "http://user@127.0.0.1:{self}/to", false},
};

class ReadRedirectTable : public ::testing::TestWithParam<ReadRedirectRow>
{
};

TEST_P(ReadRedirectTable, NeverSendsCredentialsFromALocation)
{
    const ReadRedirectRow& row = GetParam();
    LoopbackServer server;
    LoopbackServer elsewhere;
    server.on("*", "/from",
              Route::redirect(302, withPorts(row.location, server.port(), elsewhere.port(), 0)));
    server.on("*", "/to", Route::ok("arrived"));
    elsewhere.on("*", "/to", Route::ok("arrived"));
    QTemporaryDir dir;
    const QString target = dir.filePath("arquivo.xml");
    const std::string verb = row.verb;

    const zk::ResponsePtr r = verb == "HEAD"       ? client()->Head(server.url("/from"))
                              : verb == "DOWNLOAD" ? client()->DownloadFile(server.url("/from"), target)
                                                   : client()->Get(server.url("/from"));

    std::vector<zk::test::RecordedRequest> sent = server.requests();
    for (const auto& req : elsewhere.requests())
        sent.push_back(req);
    for (const auto& req : sent)
        EXPECT_FALSE(req.hasHeader("Authorization")) << req.path << ": " << req.header("Authorization");
    EXPECT_EQ(QFile::exists(target), verb == "DOWNLOAD" && row.followed);
    if (row.followed) {
        EXPECT_EQ(r->statusCode(), 200) << r->errorText().toStdString();
        EXPECT_EQ(sent.size(), 2u);
        return;
    }
    // The redirect itself is the answer, with its status, and never a
    // missing one.
    EXPECT_EQ(r->statusCode(), 302) << r->errorText().toStdString();
    EXPECT_TRUE(r->errorText().contains("credentials")) << r->errorText().toStdString();
    EXPECT_FALSE(r->errorText().contains("password")) << r->errorText().toStdString();
    EXPECT_FALSE(r->header("Location").isEmpty());
    EXPECT_EQ(sent.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Verbs, ReadRedirectTable, ::testing::ValuesIn(kReadRedirectRows),
                         zk::test::RowName{});

class ApiFileTest : public zk::test::TempDataRoot
{
};

TEST_F(ApiFileTest, MultipartFileAndStream)
{
    LoopbackServer server;
    server.on("POST", "/up", Route::ok("{}"));
    const QString file = path("nota.xml");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<xml/>");
    }
    EXPECT_EQ(client()->PostFile(server.url("/up"), file)->statusCode(), 200);
    auto req = server.lastRequest();
    EXPECT_NE(req.header("Content-Type").find("multipart/form-data"), std::string::npos);
    EXPECT_NE(req.body.find("name=\"main\"\r\n\r\ntrue"), std::string::npos);
    EXPECT_NE(req.body.find("name=\"file\"; filename=\"nota.xml\""), std::string::npos);
    EXPECT_NE(req.body.find("Content-Type: application/xml"), std::string::npos);
    EXPECT_NE(req.body.find("<xml/>"), std::string::npos);

    const QByteArray data("PDFDATA");
    EXPECT_EQ(client()->PostStream(server.url("/up"), &data, "boleto.pdf")->statusCode(), 200);
    req = server.lastRequest();
    EXPECT_NE(req.body.find("name=\"files\"; filename=\"boleto.pdf\""), std::string::npos);
    EXPECT_NE(req.body.find("Content-Type: application/pdf"), std::string::npos);
    EXPECT_NE(req.body.find("PDFDATA"), std::string::npos);

    const std::size_t before = server.requestCount();
    EXPECT_EQ(client()->PostFile(server.url("/up"), path("missing.xml"))->statusCode(), 0);
    EXPECT_EQ(client()->PostStream(server.url("/up"), nullptr, "x.pdf")->statusCode(), 0);
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(ApiFileTest, DownloadKeepsOnlyCompleteSuccessfulAnswers)
{
    LoopbackServer server;
    server.on("GET", "/v1", Route::ok("first"));
    server.on("GET", "/v2", Route::ok("second"));
    server.on("GET", "/404", Route::withStatus(404, "no such file"));
    Route cut = Route::ok(std::string(4000, 'x'));
    cut.fault = Route::Fault::TruncatedBody;
    server.on("GET", "/cut", cut);
    server.on("GET", "/big", Route::ok(std::string(5000, 'y')));

    const QString target = path("deep/er/file.fr3");
    auto r = client()->DownloadFile(server.url("/v1"), target);
    EXPECT_EQ(r->statusCode(), 200);
    EXPECT_EQ(r->GetResponseData(), target);
    auto read = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(read(target), "first");
    client()->DownloadFile(server.url("/v2"), target);
    EXPECT_EQ(read(target), "second");

    const struct
    {
        const char* path;
        int status;
        qint64 cap;
    } failures[] = {{"/404", 404, 0}, {"/cut", 0, 0}, {"/big", 0, 1000}};
    for (const auto& f : failures) {
        client()->DownloadFile(server.url("/v1"), target);
        r = client()->setMaxBodyBytes(f.cap)->DownloadFile(server.url(f.path), target);
        EXPECT_EQ(r->statusCode(), f.status) << f.path;
        EXPECT_FALSE(QFile::exists(target)) << f.path;
        EXPECT_FALSE(QFile::exists(target + ".part")) << f.path;
    }
    EXPECT_EQ(client()->DownloadFile(server.url("/404"), target)->body(), "no such file");
}

TEST(ApiTest, HaveInternetUsesTheProbe)
{
    LoopbackServer server;
    server.on("HEAD", "/moved", Route::redirect(301, "/ok"));
    server.on("HEAD", "/ok", Route::withStatus(200));
    server.on("HEAD", "/404", Route::withStatus(404));
    const struct
    {
        QString url;
        bool expected;
    } cases[] = {
        {server.url("/ok"), true},
        {server.url("/moved"), true},
        {server.url("/404"), false},
        {QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackServer::closedPort()), false},
    };
    for (const auto& c : cases) {
        zk::TApi::setConnectivityProbeUrl(c.url);
        EXPECT_EQ(zk::TApi::HaveInternet(), c.expected) << c.url.toStdString();
    }
    zk::TApi::setConnectivityProbeUrl(QString());
}

} // namespace

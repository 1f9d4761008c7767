#pragma once
// A stand-in for the cloud sales service, served over HTTP on loopback.
//
// It speaks the whole API under "/api/v1": login with expiring tokens and
// device registration, the answer envelope and paging for every resource,
// changed tables, deletions, template and settings uploads, the error and file
// uploads, the clock, and file downloads under "/files/". Data comes from JSON
// fixtures (loadDirectory) or from the seeding calls. Tests make routes fail
// with addFault and read back every request from the log.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zk::fake {

using Json = nlohmann::ordered_json;

// One request as it arrived.
struct LoggedRequest
{
    std::string method;
    std::string path;                                       // decoded, e.g. "/api/v1/Interno/Erro"
    std::string resource;                                   // the part under "/api/v1/", e.g. "Interno/Erro"
    std::string rawQuery;                                   // as sent, without "?"
    std::vector<std::pair<std::string, std::string>> query; // decoded, in the order sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::optional<std::string> param(const std::string& name) const;
    std::vector<std::string> paramNames() const;
    // Case-insensitive.
    std::optional<std::string> header(const std::string& name) const;
};

enum class FaultKind
{
    Status401,       // 401 with a JSON refusal, as for a bad token
    Status500,       // 500 with a JSON "erro" envelope
    Slow,            // waits delayMs, then answers normally
    CloseConnection, // headers announce a body, then the connection closes
    NonJson,         // an HTML page (status: `status`, 200 when 0)
    TruncatedPage,   // a normal answer whose page lacks its last record
    Body,            // `body` with `status` (200 when 0), as JSON content
    StatusOnAnswer,  // the normal answer, sent with `status` (500 when 0)
    Stall,           // held until releaseStalls() or stop(), then answers normally
    Redirect,        // `status` (302 when 0) to `location`, with `body` as JSON content
    CutBody,         // the normal answer's first half, then the connection closes
};

struct Fault
{
    FaultKind kind = FaultKind::Status500;
    int count = 1;      // matching requests it applies to; -1 = for ever
    int skip = 0;       // matching requests let through before it applies
    int delayMs = 0;    // Slow
    int status = 0;     // NonJson, Body, StatusOnAnswer
    std::string body;   // Body
    std::string method; // empty = any verb
    // Redirect (with `status` and `body`): the route under "/api/v1" where
    // the request goes on, its query kept; empty = its own route.
    std::string location;
    // Redirect: what the Location names before "/api/v1": empty for an
    // address on this same service without scheme or host, "http://host:port"
    // for a full address (another FakeCloud's baseUrl(), or this one's), or
    // "//host:port" for one that takes the request's scheme.
    std::string origin;

    static Fault unauthorized() { return make(FaultKind::Status401); }
    static Fault serverError() { return make(FaultKind::Status500); }
    static Fault slow(int ms)
    {
        Fault f = make(FaultKind::Slow);
        f.delayMs = ms;
        return f;
    }
    static Fault closeConnection() { return make(FaultKind::CloseConnection); }
    static Fault nonJson(int status = 200)
    {
        Fault f = make(FaultKind::NonJson);
        f.status = status;
        return f;
    }
    static Fault truncatedPage() { return make(FaultKind::TruncatedPage); }
    // The normal answer cut off halfway: the headers announce the whole body.
    static Fault cutBody() { return make(FaultKind::CutBody); }
    // A failure status around a body that reads as a success.
    static Fault statusOnAnswer(int status = 500)
    {
        Fault f = make(FaultKind::StatusOnAnswer);
        f.status = status;
        return f;
    }
    // Never answers by itself: a client's time-out decides, whatever the
    // machine's speed.
    static Fault stall() { return make(FaultKind::Stall); }
    static Fault answer(std::string text, int status = 200)
    {
        Fault f = make(FaultKind::Body);
        f.body = std::move(text);
        f.status = status;
        return f;
    }
    // Sends the request on to route ("Relatorio/Modelo"; the request's own
    // route when empty) with its query, answering status and body.
    static Fault redirect(int status, std::string route = {}, std::string body = {})
    {
        Fault f = make(FaultKind::Redirect);
        f.status = status;
        f.location = std::move(route);
        f.body = std::move(body);
        return f;
    }
    // A Redirect whose Location names origin (see `origin`).
    Fault at(std::string base) const
    {
        Fault f = *this;
        f.origin = std::move(base);
        return f;
    }
    // For n matching requests (-1 = for ever), after letting k through.
    Fault times(int n) const
    {
        Fault f = *this;
        f.count = n;
        return f;
    }
    Fault always() const { return times(-1); }
    Fault after(int k) const
    {
        Fault f = *this;
        f.skip = k;
        return f;
    }
    Fault onlyFor(std::string verb) const
    {
        Fault f = *this;
        f.method = std::move(verb);
        return f;
    }

private:
    static Fault make(FaultKind kind)
    {
        Fault f;
        f.kind = kind;
        return f;
    }
};

class FakeCloud
{
public:
    // The integrated-system id of the print agent at the service.
    static constexpr long long kSistemaIntegradoIdpk = 9817861;

    FakeCloud();
    ~FakeCloud();
    FakeCloud(const FakeCloud&) = delete;
    FakeCloud& operator=(const FakeCloud&) = delete;

    // Seeds from a folder of fixtures: "usuarios.json" (users, each with
    // "senha" and its "usuario_empresa" links), "exclusao.json" (deletion
    // events), any other "<table>.json" (an array of records of that table),
    // and the files below "files/", served under "/files/<name>".
    // Throws std::runtime_error on a file that does not parse.
    void loadDirectory(const std::string& dir);

    // Binds host:port (0 = a free port) and serves in the background.
    // Throws std::runtime_error when it cannot bind.
    void start(int port = 0, const std::string& host = "127.0.0.1");
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>": the service's base address, without "/api/v1".
    std::string baseUrl() const;

    // --- seeding -----------------------------------------------------------
    // user: usu_* pairs, "senha" (the password) and "usuario_empresa" (array of
    // use_* objects naming the companies the user may open).
    void addUser(const Json& user);
    void setRecords(const std::string& table, const Json& records);
    void addRecord(const std::string& table, const Json& record);
    void addDeletion(const Json& event);
    // Deletes a record as the service does: removes the record of table whose
    // key is key (of company empresa, for a table kept per company; for
    // "usuario_empresa" a user's link) and records its deletion event at the
    // service clock. False, and no event, when there is no such record or
    // the table is not one the service lists.
    bool deleteRecord(const std::string& table, const std::string& key, long long empresa);
    void putFile(const std::string& name, const std::string& bytes);

    // The service clock: a fixed moment for "data_hora" and token expiry
    // ("DD/MM/YYYY HH:MM:SS"); an empty text goes back to the real time.
    void setClock(const std::string& moment);
    void setTokenLifetime(std::chrono::seconds lifetime);
    // "token_exp" sent as this text instead of the real expiry (empty = real).
    void setTokenExpText(const std::string& text);
    // Every token issued so far is refused from now on.
    void expireTokens();
    // The user may no longer open the company: its link goes, and every
    // request for that company is refused with "PERMISSAO_ACESSO_EMPRESA".
    void revokeAccess(const std::string& email, long long empresaIdpk);
    // A valid token for a user, without a login request.
    std::string issueToken(const std::string& email);

    // --- faults --------------------------------------------------------------
    // route: a resource path under "/api/v1" ("Interno/Erro"); it also covers
    // the paths below it ("Relatorio/Modelo" covers "Relatorio/Modelo/7").
    // Faults of one route apply in the order added.
    void addFault(const std::string& route, Fault fault);
    void clearFaults();
    // Requests held by a Stall fault so far (released ones included).
    int stalledRequests() const;
    // Waits until n requests in all have been held by a Stall fault; false
    // when that has not happened within the limit (a test's safety net, not
    // a timing).
    bool waitForStalled(int n, std::chrono::milliseconds limit = std::chrono::minutes(2)) const;
    // Lets every request held so far go on to its normal answer.
    void releaseStalls();

    // --- request cap -----------------------------------------------------------
    // A test that sends more API requests than this in all (a request or
    // re-login loop) gets 429 answers from then on, which end any retry loop
    // at once, and requestCapReached() turns true: the test fixtures fail the
    // test on it, where it would otherwise wait for its time-out. 0 lifts the
    // cap (the program serving the sample). Setting it starts the count anew.
    static constexpr int kDefaultRequestCap = 1000;
    void setRequestCap(int requests);
    bool requestCapReached() const;

    // --- observation -----------------------------------------------------------
    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requestsTo(const std::string& route) const;
    void clearLog();
    std::vector<Json> receivedErrors() const;
    Json records(const std::string& table) const;
    std::optional<std::string> file(const std::string& name) const;
    // dis_idpk given to a device token for a company, 0 when none.
    long long deviceId(const std::string& deviceToken, long long empresaIdpk) const;

    struct State;

private:
    std::unique_ptr<State> state_;
    int port_ = 0;
};

} // namespace zk::fake

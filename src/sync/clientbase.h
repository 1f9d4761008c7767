#pragma once
// What every cloud client shares: the hub's connection, the bearer token, the
// environment and company, the mark of the last synchronization, the hub's
// re-login procedure, and the ways a request is built, sent and retried.
//
// Requests come in two styles that the service tells apart by their headers:
// the "builder" style (Accept, optional Accept-Charset and bearer token; blank
// query values left out) and the "address" style (TApi with a hand-built
// address: only the bearer header when there is one, otherwise the client's
// JSON defaults; empty values still sent). Both percent-encode the query.
//
// Re-login is bounded: a request that gets no answer or a 401 runs the re-login
// once and is sent once more; a second rejection ends the run as incomplete.
// Restarting an operation is a loop in the caller, never recursion.
#include "core/base/json.h"
#include "core/store/params.h"
#include "sync/lockedvalue.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zk {
class Database;
}

namespace zk::sync {

class TSincronizacao;

// Whether a client's run did all it had to. Marks of the last synchronization
// advance only on a complete run.
struct RunResult
{
    bool complete = true;
    QString reason; // why the run is incomplete
    // Incomplete only because the local database refused records whose text
    // is kept, so that every later run stores them again until their cause
    // goes: the mark may move past them (see recordrefusals.h).
    bool kept = false;
    // Incomplete only because of refusals an earlier run already logged under
    // the same cause: nothing new to log for the company.
    bool known = false;

    static RunResult done() { return {}; }
    static RunResult incomplete(const QString& why) { return {false, why}; }
    // Adds a later step's outcome: incomplete once any step is, with the
    // first reason; kept and known only while every incomplete step is.
    void add(const RunResult& step)
    {
        if (step.complete)
            return;
        if (complete) {
            *this = step;
            return;
        }
        kept = kept && step.kept;
        known = known && step.known;
    }
    explicit operator bool() const { return complete; }
    // The company's mark may move: nothing is missing, or only kept records.
    bool markMayMove() const { return complete || kept; }
};

// The answer to one request, as the clients read it.
struct ApiAnswer
{
    int status = 0; // 0 = no answer (refused, time-out, broken transfer)
    // In the HTTP layer's words: with status 0, why no answer arrived; with a
    // 3xx, why the redirect was not followed (another origin, too many hops),
    // which keeps its status so that it never reads as "no answer" to the
    // re-login rule.
    QString error;
    QByteArray body;
    std::optional<Json> json; // the body parsed, when it is JSON

    bool noAnswer() const { return status == 0; }
    // A status outside 2xx that the re-login rule does not claim (0 and 401
    // are its own): the service failed, whatever the body says, so nothing
    // of it may count as received.
    bool failureStatus() const { return status != 0 && status != 401 && (status < 200 || status >= 300); }
    // An answer that is a JSON object (the envelope or a single-purpose one).
    bool isObject() const { return json && json->is_object(); }
    // A text pair of the answer object; empty when absent.
    QString text(const char* key) const;
    // The service took the request: a 2xx status and "status" == "sucesso".
    // Under any other status the body is not the service's word (a proxy's
    // page, a redirect's leftover, an error page dressed as a success), so an
    // upload is never marked sent on it.
    bool sucesso() const
    {
        return status >= 200 && status < 300 && text("status") == QLatin1String("sucesso");
    }
    // "status" == "erro".
    bool erro() const { return text("status") == QLatin1String("erro"); }
};

// Raised when the login request cannot be carried out at all (no connection,
// time-out): the error reaches the operation that needed the login.
class LoginUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using QueryParams = QList<QPair<QString, QString>>;

enum class Verb
{
    Get,
    Post,
    Put,
    Delete
};

struct RestRequest
{
    Verb verb = Verb::Get;
    QString resource; // path under the API root, e.g. "Interno/Erro"
    QueryParams params;
    bool bearer = true;       // send the token (when not blank)
    bool charsetUtf8 = false; // builder style: also "Accept-Charset: utf-8"
    int timeoutMs = 60000;
    std::optional<Json> body; // POST/PUT; a null Json sends no body
    // false: the answer keeps only its text (json stays empty), for pages
    // that RecordPage reads straight from the body.
    bool parseBody = true;
};

class TSincronizacaoPai
{
public:
    TSincronizacaoPai(Database& pConexao, const QString& pToken, const QString& pAmbiente);
    virtual ~TSincronizacaoPai() = default;
    TSincronizacaoPai(const TSincronizacaoPai&) = delete;
    TSincronizacaoPai& operator=(const TSincronizacaoPai&) = delete;

    Database& ConexaoWeb() const { return conexao_; }
    QString Ambiente() const { return ambiente_; }

    QString Token() const { return token_.get(); }
    void setToken(const QString& token) { token_.set(token); }
    QString EmpresaIdpk() const { return empresaIdpk_.get(); }
    void setEmpresaIdpk(const QString& empresaIdpk) { empresaIdpk_.set(empresaIdpk); }
    // The zero moment (30/12/1899 00:00:00) at creation.
    QDateTime ultimaSincronizacao() const { return ultimaSincronizacao_.get(); }
    void setUltimaSincronizacao(const QDateTime& moment);

    using Procedure = std::function<void()>;
    void setReauthentication(Procedure procedure) { reauthentication_.set(std::move(procedure)); }
    bool hasReauthentication() const { return static_cast<bool>(reauthentication_.get()); }

    // The hub that made this client: its connectivity check and the device
    // ids of the login. Null for a client made on its own.
    TSincronizacao* hub() const { return hub_; }
    void setHub(TSincronizacao* hub) { hub_ = hub; }

    // Replaces the time-out of every request of this client (milliseconds;
    // 0 = each resource's own). For runs against a slow local service.
    void setTimeoutOverride(int ms) { timeoutOverrideMs_ = ms; }

    // The zero moment of the service's calendar.
    static QDateTime momentoZero();
    // A moment as a query value: "DD-MM-YYYY HH:MM:SS"; an invalid moment is
    // the zero moment.
    static QString formatarDataConsulta(const QDateTime& moment);

protected:
    QString apiRoot() const;

    // The data module's main connection, on which the uploads work (the
    // screens write the flagged rows there). Throws std::runtime_error when
    // no data module lives.
    static Database& conexaoPrincipal();

    // Builder style. Any failure to get an answer comes back as status 0
    // with its reason, which also goes to the error log under the resource.
    ApiAnswer sendBuilder(const RestRequest& request) const;
    // Address style (TApi with a hand-built address).
    ApiAnswer sendAddress(const RestRequest& request) const;

    // What came of the re-login procedure.
    enum class Relogin
    {
        NotSet,     // no procedure: the answer is processed like any other
        TokenReady, // a token is present: send again
        TokenEmpty, // no token after it: the operation ends
    };
    // Runs the re-login procedure when there is one. Its errors (the login
    // request could not be made) reach the caller.
    Relogin runReauthentication();

    // One request under the re-login rule ("repeat"): sent, and when it gets
    // no answer or a 401 (only a 401 with only401), re-login and sent once more.
    struct Exchange
    {
        enum class Outcome
        {
            Answered, // answer holds what to process
            Stopped,  // the re-login left no token
            Rejected, // rejected again after a fresh login
        } outcome = Outcome::Answered;
        ApiAnswer answer;
    };
    Exchange exchange(const std::function<ApiAnswer()>& send, bool only401 = false);

    // Paged download under the re-login rule: asks with registro_inicial,
    // qtde_registros and total_registros ("S" on the first request, "N" after)
    // through send(start, flag), hands each page's answer to writePage, and
    // goes on while start is below the total of the first answer. Incomplete
    // when an answer has a failure status, is not JSON, says "erro", has no
    // "registros" array, holds fewer records than it should, or writePage
    // says so.
    RunResult fetchPages(int pageSize, const std::function<ApiAnswer(int start, const QString& flag)>& send,
                         const std::function<RunResult(const Json& answer)>& writePage, bool only401 = false);

    // Writes a page of downloaded records into table on the hub's connection,
    // in one transaction, each under its key column: a new row, or the stored
    // row with the record's columns written over. Null and empty records are
    // skipped; a record that cannot be stored is logged under label and
    // skipped (see recordrefusals.h): a bad record of the service (no usable
    // key, a value that does not convert) for good, so that it cannot stop
    // every later run, while one the local database refused (a constraint of
    // the local schema, a full disk) makes run incomplete, so that the mark
    // stays and the next run brings it again. When SQLite ended the
    // transaction on a failure, the page stops there, none of it kept. With
    // foreignKeysOff the page is written with enforcement off and switched on
    // again afterwards, whatever happens. extra gives values the caller
    // computes for a record (may be empty).
    struct PageWrite
    {
        int stored = 0;
        int skipped = 0;
        RunResult run; // incomplete when the local database refused a record
    };
    PageWrite gravarRegistros(const Json& registros, const QString& table, const QString& keyColumn,
                              const QString& label, bool foreignKeysOff = true,
                              const std::function<Params(const Json& record)>& extra = {});

    int timeoutFor(int resourceTimeoutMs) const
    {
        return timeoutOverrideMs_ > 0 ? timeoutOverrideMs_ : resourceTimeoutMs;
    }

    // Reason text for a request that ended without a usable answer; for no
    // answer at all it ends with the HTTP layer's reason.
    static QString describe(const Exchange& ex, const QString& resource);

private:
    QString url(const RestRequest& request, bool skipBlank) const;

    Database& conexao_;
    const QString ambiente_;
    LockedValue<QString> token_;
    LockedValue<QString> empresaIdpk_;
    LockedValue<QDateTime> ultimaSincronizacao_;
    LockedValue<Procedure> reauthentication_;
    TSincronizacao* hub_ = nullptr; // set once, before the client is handed out
    int timeoutOverrideMs_ = 0;
};

} // namespace zk::sync

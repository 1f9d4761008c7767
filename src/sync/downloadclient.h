#pragma once
// The engine shared by the clients that mirror one cloud resource into a
// local table: each client describes its resource as data (a DownloadRoute:
// path, request style, query parameters in the order sent, page size, whether
// only a "sucesso" answer is stored, the re-login way) and adds its special
// rules as hooks around the records.
//
// A page is read straight from the answer's text by RecordPage into a
// RecordUpserter, never parsed into a document first, and written with
// foreign keys off in one transaction per page. A record that cannot be
// stored is logged under the route's label and skipped, and the page goes on
// (see recordrefusals.h): a bad record of the service (no usable key, an
// unreadable date) for good, while one the local database refused (a
// constraint of the local schema, a full disk) leaves the run incomplete, so
// that the next run fetches it again. When SQLite ended the page's
// transaction on such a failure, the page and the download end there.
//
// A run is complete only when every page arrived whole and the local
// database refused none of its records: an answer with a failure status (not
// 2xx, other than the re-login rule's 0 and 401), one that is not JSON, says
// "erro", lacks "registros", holds fewer records than it announced, or a
// re-login that leaves no token ends it as incomplete, so the caller keeps
// its mark where it was.
//
// Re-login ways: "restart" runs the whole download again from its first page
// after a re-login (status 0 or 401), "repeat" sends the same request again
// (0 or 401), "repeat on 401" the same for 401 only. Each call re-logs in at
// most once per request; a second rejection ends the run as incomplete.
#include "core/store/recordpage.h"
#include "sync/clientbase.h"
#include "sync/recordrefusals.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zk {
class RecordUpserter;
} // namespace zk

namespace zk::sync {

enum class RequestStyle
{
    Builder, // the fluent builder: Accept, optional Accept-Charset, blank values left out
    Address, // a hand-built address through TApi: only the bearer header, empty values sent
};

enum class RetryWay
{
    Restart,
    Repeat,
    Repeat401,
};

// Where a query value comes from.
enum class QueryValue
{
    Empresa,          // EmpresaIdpk
    UltimaAlteracao,  // ultimaSincronizacao as "DD-MM-YYYY HH:MM:SS"
    RegistroInicial,  // the page's start index
    QtdeRegistros,    // the page size
    TotalRegistros,   // "S" on the first request, "N" after
    DispositivoToken, // this device's token
    Fixed,            // the parameter's own text
};

struct QueryParam
{
    const char* name;
    QueryValue value;
    const char* fixed = ""; // QueryValue::Fixed
};

struct DownloadRoute
{
    const char* resource; // under the API root, e.g. "Produto/Produto"
    RequestStyle style;
    bool charsetUtf8; // builder style: also "Accept-Charset: utf-8"
    bool bearer;
    std::vector<QueryParam> params; // in the order sent
    int pageSize;                   // 0 = one unpaged request
    bool needsSuccess;              // records stored only from a "sucesso" answer
    RetryWay retry;
    const char* table; // where the records go
    const char* key;   // the table's key column
    const char* label; // error-log label of a refused record, e.g. "ProdutoGet"
};

// Where the time of the last run went (the benchmark reads it).
struct DownloadTimings
{
    std::chrono::steady_clock::duration wait{};  // requests sent until their answers arrived
    std::chrono::steady_clock::duration write{}; // pages read and stored
    int pages = 0;
    int records = 0;  // stored top-level records
    int received = 0; // top-level records the answers held
};

class DownloadClient : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    const DownloadTimings& lastTimings() const { return timings_; }

    // A member read as a whole number (a number or a numeric text); 0 when
    // absent, null or anything else.
    static qint64 integerMember(const RecordView& record, std::string_view name);
    // Whether a key member is missing, null or 0 (a text that is not a
    // number is left for the store to refuse, and so logged).
    static bool idAusenteOuZero(const RecordView& record, std::string_view name);
    // Whether a member's JSON text is an array holding something.
    static bool nonEmptyArray(std::string_view raw);

protected:
    // Writes one page's records; runs with foreign keys off inside the page's
    // transaction. Returns the number of records stored.
    using PageWriter = std::function<int(RecordPage& page)>;

    // Runs route under its paging and re-login way, handing each usable page
    // to write.
    RunResult download(const DownloadRoute& route, const PageWriter& write);
    // Runs route with the standard writer: every record into route.table by
    // route.key through upserter, with hooks around each; a refused record
    // is logged under route.label (unless hooks.refused is set). afterPage
    // runs after each page's records, inside the same transaction (may be
    // empty).
    RunResult download(const DownloadRoute& route, RecordUpserter& upserter, const RecordPageHooks& hooks,
                       const std::function<void()>& afterPage = {});

    // The standard writer with an upserter of its own on route.table.
    RunResult downloadTable(const DownloadRoute& route, const RecordPageHooks& hooks = {},
                            const std::function<void()>& afterPage = {});
    // An upserter of service records that refuses unreadable dates.
    static std::unique_ptr<RecordUpserter> upserterFor(Database& db, const char* table, const char* key);

    // Logs a record that could not be stored under label (as the error log's
    // class name the store's error kind).
    static void logRefused(const QString& label, const std::exception& error);
    // hooks.refused set for records stored under key (named in the log) by
    // this client's run: a bad record is logged under label and skipped, a
    // refusal of the local database is logged and counted against the run,
    // and a page whose transaction SQLite ended stops there. With keptTable
    // (the standard writer's top-level records) a refused record's text is
    // kept, to be stored again into that table by every later run.
    void logRefusalsUnder(RecordPageHooks& hooks, const QString& label, const char* key,
                          const char* keptTable = nullptr);

private:
    RestRequest request(const DownloadRoute& route, int start, const QString& flag) const;
    ApiAnswer send(const DownloadRoute& route, const RestRequest& request) const;
    enum class Attempt
    {
        Done,
        Restart, // re-logged in: run the whole download again
    };
    Attempt attempt(const DownloadRoute& route, const PageWriter& write, bool restarted, RunResult& result);
    // download(), then, with replayKept, the route's kept records that the
    // answers did not bring are written again as one page.
    RunResult download(const DownloadRoute& route, const PageWriter& write, bool replayKept);
    RunResult replay(const DownloadRoute& route, const PageWriter& write);
    // A record of the page that could not be stored (see logRefusalsUnder).
    void refused(const QString& label, const QString& record, const std::exception& error,
                 const RecordRefusals::Record& about);

    DownloadTimings timings_;
    RecordRefusals refusals_; // of the run under way
};

} // namespace zk::sync

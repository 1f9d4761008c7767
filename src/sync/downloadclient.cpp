/*
 * Runs table downloads described by a DownloadRoute. request() turns the route's query template
 * into one page's request, attempt() walks the pages, asking for the next page on another thread
 * while the current one is written in a transaction with foreign keys off, and download() wraps it
 * with at most one restart after a re-login, a replay of kept refused records and the refusal
 * summary. The record-store overload adds refusal logging and forgets a kept record once a page
 * stores it again. timings_ and refusals_ are reset by each download and filled by all of these
 * steps.
 */
#include "sync/downloadclient.h"

#include "core/base/device.h"
#include "core/base/errorsink.h"
#include "core/store/database.h"
#include "core/store/databaseerror.h"
#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"
#include "core/store/transaction.h"

#include <QSet>
#include <charconv>
#include <future>
#include <optional>

namespace zk::sync {

namespace {

using Clock = std::chrono::steady_clock;

// Repeat401 counts only a 401 as a rejection; every other way also counts no answer, so a status 0
// under Restart triggers the re-login.
bool rejectedBy(RetryWay way, const ApiAnswer& answer)
{
    return answer.status == 401 || (way != RetryWay::Repeat401 && answer.status == 0);
}

QString pageName(const DownloadRoute& route, int start)
{
    // start is the record offset, not a page count: "Compra/Compra" at start 250 reads
    // "Compra/Compra, página 250"; an unpaged route uses the resource alone.
    return route.pageSize > 0 ? QStringLiteral("%1, página %2").arg(QLatin1String(route.resource)).arg(start)
                              : QLatin1String(route.resource);
}

} // namespace

RestRequest DownloadClient::request(const DownloadRoute& route, int start, const QString& flag) const
{
    RestRequest r;
    r.resource = QLatin1String(route.resource);
    r.charsetUtf8 = route.charsetUtf8;
    r.bearer = route.bearer;
    // RecordPage reads the raw body later, so parsing it here as well would be wasted.
    r.parseBody = false;
    for (const QueryParam& p : route.params) {
        QString value;
        switch (p.value) {
        case QueryValue::Empresa:
            value = EmpresaIdpk();
            break;
        case QueryValue::UltimaAlteracao:
            // The company's mark, which is the zero moment until a first run moves it.
            value = formatarDataConsulta(ultimaSincronizacao());
            break;
        case QueryValue::RegistroInicial:
            value = QString::number(start);
            break;
        case QueryValue::QtdeRegistros:
            value = QString::number(route.pageSize);
            break;
        case QueryValue::TotalRegistros:
            // "S" on the first page, "N" on every later one.
            value = flag;
            break;
        case QueryValue::DispositivoToken:
            value = ObterTokenDispositivo();
            break;
        case QueryValue::Fixed:
            value = QString::fromUtf8(p.fixed);
            break;
        }
        // Every parameter is appended even when blank; whether a blank goes out depends on the
        // style send() picks.
        r.params.append({QString::fromLatin1(p.name), value});
    }
    return r;
}

ApiAnswer DownloadClient::send(const DownloadRoute& route, const RestRequest& r) const
{
    return route.style == RequestStyle::Builder ? sendBuilder(r) : sendAddress(r);
}

DownloadClient::Attempt DownloadClient::attempt(const DownloadRoute& route, const PageWriter& write,
                                                bool restarted, RunResult& result)
{
    long long start = 0;
    long long total = 0;
    QString flag = QStringLiteral("S");
    Database& db = ConexaoWeb();
    // The next page is asked for while this one is written; only the plain
    // request runs on the other thread (a re-login stays on this one).
    std::future<ApiAnswer> next;
    do {
        const RestRequest r = request(route, static_cast<int>(start), flag);
        const auto waiting = Clock::now();
        std::optional<ApiAnswer> first;
        // A prefetched answer is used once; a repeat after a re-login sends r again on this
        // thread.
        if (next.valid())
            first = next.get();
        auto sendOnce = [&] {
            if (first) {
                ApiAnswer a = std::move(*first);
                first.reset();
                return a;
            }
            return send(route, r);
        };
        Exchange ex;
        // Restart never resends in place: the first rejection runs the re-login and hands control
        // back to download(); on the restarted pass a rejection is final, and without a procedure
        // the answer is processed like any other.
        if (route.retry == RetryWay::Restart) {
            ex.answer = sendOnce();
            if (rejectedBy(route.retry, ex.answer)) {
                if (restarted) {
                    if (hasReauthentication())
                        ex.outcome = Exchange::Outcome::Rejected;
                } else {
                    switch (runReauthentication()) {
                    case Relogin::NotSet:
                        break;
                    case Relogin::TokenEmpty:
                        ex.outcome = Exchange::Outcome::Stopped;
                        break;
                    case Relogin::TokenReady:
                        // This page's waiting time is counted before leaving, since the normal
                        // count below is skipped.
                        timings_.wait += Clock::now() - waiting;
                        return Attempt::Restart;
                    }
                }
            }
        } else {
            ex = exchange(sendOnce, route.retry == RetryWay::Repeat401);
        }
        timings_.wait += Clock::now() - waiting;
        const QString where = pageName(route, static_cast<int>(start));
        if (ex.outcome != Exchange::Outcome::Answered || ex.answer.noAnswer() || ex.answer.failureStatus()) {
            result = RunResult::incomplete(describe(ex, where));
            return Attempt::Done;
        }

        const auto received = Clock::now();
        RecordPage page(
            std::string_view(ex.answer.body.constData(), static_cast<size_t>(ex.answer.body.size())));
        if (!page.isJson()) {
            result = RunResult::incomplete(
                QStringLiteral("%1: resposta que não é JSON (status %2)").arg(where).arg(ex.answer.status));
            return Attempt::Done;
        }
        const Json& envelope = page.envelope();
        const QString status = ObterValorJsonTexto(envelope, "status");
        // "erro" fails every route; a route that needs success also fails on any other status
        // text, a missing one included.
        if (status == QLatin1String("erro") || (route.needsSuccess && status != QLatin1String("sucesso"))) {
            const QString mensagem = ObterValorJsonTexto(envelope, "mensagem");
            result = RunResult::incomplete(QStringLiteral("%1: %2").arg(
                where, mensagem.isEmpty() ? QStringLiteral("resposta sem sucesso") : mensagem));
            return Attempt::Done;
        }
        if (!page.hasRecords()) {
            result = RunResult::incomplete(QStringLiteral("%1: resposta sem registros").arg(where));
            return Attempt::Done;
        }
        // The total is taken from the first answer only; later pages' totals are ignored.
        if (start == 0) {
            total = ObterValorJsonInteiro(envelope, "total_registros");
            flag = QStringLiteral("N");
        }

        const long long nextStart = start + route.pageSize;
        // Prefetch only when another page is due. The task copies the request but holds route by
        // reference; an early return below still waits for it, since a std::async future blocks in
        // its destructor.
        if (route.pageSize > 0 && nextStart < total) {
            const RestRequest following = request(route, static_cast<int>(nextStart), flag);
            next =
                std::async(std::launch::async, [this, &route, following] { return send(route, following); });
        }

        int stored = 0;
        try {
            // Declared before the transaction, so it is destroyed after it and enforcement comes
            // back only once the transaction has ended.
            ForeignKeysOff foreignKeysOff(db); // outside the transaction: SQLite ignores it inside one
            Transaction transaction(db);
            stored = write(page);
            transaction.commit();
        } catch (const std::exception& e) {
            // A page SQLite undid has its record logged already.
            if (!dynamic_cast<const TransactionEnded*>(&e))
                logRefused(QLatin1String(route.label), e);
            result = RunResult::incomplete(QStringLiteral("%1: %2").arg(where, QString::fromUtf8(e.what())));
            timings_.write += Clock::now() - received;
            return Attempt::Done;
        }
        timings_.write += Clock::now() - received;
        ++timings_.pages;
        timings_.records += stored;
        timings_.received += page.elementsSeen();

        if (route.pageSize <= 0)
            break;
        // Records this page must hold: pageSize 250, total 600 gives 250 at start 0 and min(250,
        // 100) = 100 at start 500.
        const long long expected = std::min<long long>(route.pageSize, std::max<long long>(0, total - start));
        if (page.elementsSeen() < expected) {
            result = RunResult::incomplete(QStringLiteral("%1: %2 registros de %3 anunciados")
                                               .arg(where)
                                               .arg(page.elementsSeen())
                                               .arg(expected));
            return Attempt::Done;
        }
        // Reached with zero records only when the expected count was zero.
        if (page.elementsSeen() == 0)
            break;
        // With 250 and a total of 600 the offsets run 0, 250, 500 and the loop ends at 750.
        start += route.pageSize;
    } while (start < total);
    result = RunResult::done();
    return Attempt::Done;
}

RunResult DownloadClient::download(const DownloadRoute& route, const PageWriter& write)
{
    return download(route, write, false);
}

RunResult DownloadClient::download(const DownloadRoute& route, const PageWriter& write, bool replayKept)
{
    // Timings and refusals belong to one run, and refusals to the company current at its start.
    timings_ = {};
    refusals_ = RecordRefusals(ConexaoWeb(), EmpresaIdpk());
    RunResult result = RunResult::done();
    // "restart" is this loop, never recursion: after one re-login the whole
    // download runs once more, its records refused or not all over again.
    if (attempt(route, write, false, result) == Attempt::Restart) {
        // The second pass meets the same records again, so the first pass's refusals would
        // otherwise count twice.
        refusals_.clear();
        // A restarted pass never asks to restart again; its result replaces the first pass's.
        attempt(route, write, true, result);
    }
    // After the answers: a newer text of a kept record that they brought has
    // taken its place already.
    if (replayKept)
        result.add(replay(route, write));
    // RunResult::add keeps the first incomplete reason, so a page failure outranks the refusal
    // summary.
    result.add(refusals_.result(QLatin1String(route.resource)));
    return result;
}

// Joins the kept record texts for this company and label into one page, {"registros":[A,B]} for
// two entries, and writes it in one transaction like a downloaded page.
RunResult DownloadClient::replay(const DownloadRoute& route, const PageWriter& write)
{
    Database& db = ConexaoWeb();
    // A company text that is not a number gives 0.
    const qint64 company = EmpresaIdpk().trimmed().toLongLong();
    std::string text;
    int records = 0;
    for (const KeptRefusals::Entry& entry : KeptRefusals::kept(db, company, QLatin1String(route.label))) {
        // A record this run refused already is not tried twice.
        if (refusals_.noted(entry.record))
            continue; // this run tried it already
        text += records++ == 0 ? "{\"registros\":[" : ",";
        text += entry.content.toStdString();
    }
    if (records == 0)
        return RunResult::done();
    text += "]}";
    RecordPage page(text);
    try {
        ForeignKeysOff foreignKeysOff(db);
        Transaction transaction(db);
        // The stored count is not used, and replayed records are not added to the timings.
        write(page);
        transaction.commit();
    } catch (const std::exception& e) {
        if (!dynamic_cast<const TransactionEnded*>(&e))
            logRefused(QLatin1String(route.label), e);
        return RunResult::incomplete(QStringLiteral("%1, registros guardados: %2")
                                         .arg(QLatin1String(route.resource), QString::fromUtf8(e.what())));
    }
    return RunResult::done();
}

RunResult DownloadClient::download(const DownloadRoute& route, RecordUpserter& upserter,
                                   const RecordPageHooks& hooks, const std::function<void()>& afterPage)
{
    RecordPageHooks withLog = hooks;
    // Only the standard log keeps a refused record: a caller's own handler
    // decides for itself.
    const bool keeps = !withLog.refused;
    if (keeps)
        logRefusalsUnder(withLog, QLatin1String(route.label), route.key, route.table);
    // A kept record that a page stores is kept no longer.
    Database& db = ConexaoWeb();
    const qint64 company = EmpresaIdpk().trimmed().toLongLong();
    QSet<QString> keptRecords;
    // Without a numeric company there is nothing kept to look up.
    if (keeps && company > 0) {
        for (const KeptRefusals::Entry& entry : KeptRefusals::kept(db, company, QLatin1String(route.label)))
            keptRecords.insert(entry.record);
    }
    if (!keptRecords.isEmpty()) {
        // The caller's after hook is copied out before it is replaced and still runs first; remove
        // succeeds once per name, so each kept entry is forgotten at most once.
        withLog.after = [&, after = hooks.after](const RecordView& record) {
            if (after)
                after(record);
            const std::string_view value = record.raw(route.key);
            const QString name = RecordRefusals::identify(
                route.key, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
            if (keptRecords.remove(name))
                KeptRefusals::forget(db, company, QLatin1String(route.label), name);
        };
    }
    return download(
        route,
        [&](RecordPage& page) {
            // Counts only stored records for the timings; refused ones go through withLog.refused.
            const int stored = page.store(upserter, withLog);
            if (afterPage)
                afterPage();
            return stored;
        },
        keeps);
}

RunResult DownloadClient::downloadTable(const DownloadRoute& route, const RecordPageHooks& hooks,
                                        const std::function<void()>& afterPage)
{
    // The upserter is owned here and lives for the whole download, restart and replay included.
    std::unique_ptr<RecordUpserter> upserter = upserterFor(ConexaoWeb(), route.table, route.key);
    return download(route, *upserter, hooks, afterPage);
}

std::unique_ptr<RecordUpserter> DownloadClient::upserterFor(Database& db, const char* table, const char* key)
{
    auto upserter = std::make_unique<RecordUpserter>(db, QLatin1String(table), QLatin1String(key));
    // Every upserter made here, the compra_item one included, has setRefuseUnreadableDates
    // switched on.
    upserter->setRefuseUnreadableDates(true);
    return upserter;
}

qint64 DownloadClient::integerMember(const RecordView& record, std::string_view name)
{
    std::string_view raw = record.raw(name);
    // Quotes are stripped so that 12 and "12" both give 12.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        raw = raw.substr(1, raw.size() - 2);
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // Anything that is not wholly an integer gives 0: null, "", "12a", 1.5 or +5; "-5" gives -5.
    return ec == std::errc() && end == raw.data() + raw.size() ? value : 0;
}

bool DownloadClient::idAusenteOuZero(const RecordView& record, std::string_view name)
{
    const std::string_view raw = record.raw(name);
    // Compares the raw text exactly, so " 0" or 0.0 do not count as zero.
    return raw.empty() || raw == "null" || raw == "0" || raw == "\"0\"" || raw == "\"\"";
}

bool DownloadClient::nonEmptyArray(std::string_view raw)
{
    // " [ ]", "null" and a lone "[" give false; "[1]" gives true. Only the first element's opening
    // character is checked.
    const size_t open = raw.find_first_not_of(" \t\r\n");
    if (open == std::string_view::npos || raw[open] != '[')
        return false;
    const size_t next = raw.find_first_not_of(" \t\r\n", open + 1);
    return next != std::string_view::npos && raw[next] != ']';
}

void DownloadClient::logRefused(const QString& label, const std::exception& error)
{
    // DatabaseError goes to the log as EDatabaseError, every other exception as Exception.
    const bool database = dynamic_cast<const DatabaseError*>(&error) != nullptr;
    RegistrarExcecao(QString::fromUtf8(error.what()),
                     database ? QStringLiteral("EDatabaseError") : QStringLiteral("Exception"), label);
}

void DownloadClient::logRefusalsUnder(RecordPageHooks& hooks, const QString& label, const char* key,
                                      const char* keptTable)
{
    // label is copied, but key and keptTable are held as pointers and must outlive the hooks.
    hooks.refused = [this, label, key, keptTable](const RecordView& record, const std::exception& e) {
        // Without a key the record is identified from an empty value.
        const std::string_view value = key ? record.raw(key) : std::string_view();
        RecordRefusals::Record about;
        about.content = QString::fromStdString(record.text());
        if (keptTable)
            about.table = QLatin1String(keptTable);
        // carried holds the record by reference, so it is usable only while this handler runs.
        about.carried = [&record](const QString& column) {
            return record.has(column.toStdString());
        };
        refused(label,
                RecordRefusals::identify(
                    key, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))),
                e, about);
    };
}

void DownloadClient::refused(const QString& label, const QString& record, const std::exception& error,
                             const RecordRefusals::Record& about)
{
    // A nested record's page ended: its own handler logged it.
    if (const auto* ended = dynamic_cast<const TransactionEnded*>(&error))
        throw TransactionEnded(*ended);
    // When note does not take the refusal, it is logged at once under label.
    if (!refusals_.note(label, record, error, about))
        logRefused(label, error);
    // Runs only after the refusal has been noted or logged, so the record is on file whatever this
    // decides about the transaction.
    RecordRefusals::requireTransaction(ConexaoWeb(), error);
}

} // namespace zk::sync

/*
 * Holds the request machinery shared by the sync clients: it builds URLs, sends each request
 * through a fresh TApi, turns the response into an ApiAnswer and logs requests that got no answer.
 * exchange wraps one send with a single re-login and retry. fetchPages walks paged results through
 * exchange, handing each page to a writer such as gravarRegistros, which upserts a page inside one
 * transaction and notes refused records. The token, the last-sync mark and the re-login procedure
 * are per-object state read by these steps.
 */
#include "sync/clientbase.h"

#include "core/base/api.h"
#include "core/base/datefmt.h"
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "core/store/recordupserter.h"
#include "core/store/transaction.h"
#include "sync/apiaddress.h"
#include "sync/recordrefusals.h"

#include <QUrl>

namespace zk::sync {

// Empty for any answer that is not a JSON object, so callers need no separate check.
QString ApiAnswer::text(const char* key) const
{
    if (!isObject())
        return {};
    return ObterValorJsonTexto(*json, key);
}

TSincronizacaoPai::TSincronizacaoPai(Database& pConexao, const QString& pToken, const QString& pAmbiente)
    : conexao_(pConexao), ambiente_(pAmbiente), token_(pToken), ultimaSincronizacao_(momentoZero())
{}

// An invalid moment is replaced with momentoZero, so the stored mark is never invalid.
void TSincronizacaoPai::setUltimaSincronizacao(const QDateTime& moment)
{
    ultimaSincronizacao_.set(moment.isValid() ? moment : momentoZero());
}

QDateTime TSincronizacaoPai::momentoZero()
{
    return DateFmt::zero();
}

QString TSincronizacaoPai::formatarDataConsulta(const QDateTime& moment)
{
    return DateFmt::servico(moment.isValid() ? moment : momentoZero());
}

// Throws rather than returning a reference when no data module exists.
Database& TSincronizacaoPai::conexaoPrincipal()
{
    TDm* dm = TDm::instance();
    if (!dm)
        throw std::runtime_error("Módulo de dados não iniciado: não há conexão principal para o envio.");
    return dm->Conexao();
}

QString TSincronizacaoPai::apiRoot() const
{
    return ApiRoot(ambiente_);
}

// With skipBlank, a pair whose name or value is blank after trimming is dropped, so
// {"empresa_idpk", ""} adds nothing. Names and values are percent-encoded and joined with '&'
// after the resource under apiRoot().
QString TSincronizacaoPai::url(const RestRequest& request, bool skipBlank) const
{
    QString query;
    for (const auto& [name, value] : request.params) {
        if (skipBlank && (name.trimmed().isEmpty() || value.trimmed().isEmpty()))
            continue;
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    QString address = apiRoot() + QLatin1Char('/') + request.resource;
    if (!query.isEmpty())
        address += QLatin1Char('?') + query;
    return address;
}

namespace {

// A status of 0 means no HTTP answer: the body and json stay empty and only the error is kept.
// When parseBody is false, json stays empty even if a body arrived.
ApiAnswer toAnswer(const ResponsePtr& response, bool parseBody)
{
    ApiAnswer answer;
    if (!response) {
        answer.error = QStringLiteral("no response object");
        return answer;
    }
    answer.status = response->statusCode();
    answer.error = response->errorText();
    if (answer.status == 0)
        return answer;
    answer.body = response->body();
    if (parseBody)
        answer.json = tryParseJson(answer.body);
    return answer;
}

// A request that got no answer is a failure of its own in the error log,
// whatever the caller makes of it afterwards: the log is where the reason
// (time-out, refused, TLS, too large) is kept. A request cut because the
// program is closing is no failure of the service.
ApiAnswer noted(ApiAnswer answer, const RestRequest& request)
{
    if (answer.noAnswer() && !TMyThread::shuttingDown())
        RegistrarExcecao(QStringLiteral("Sem resposta do serviço: %1").arg(answer.error),
                         QStringLiteral("ECommunicationError"), request.resource);
    return answer;
}

ApiAnswer failedToSend(const std::exception& e)
{
    ApiAnswer answer;
    answer.error = QString::fromUtf8(e.what());
    return answer;
}

// Post and Put send an empty Json when the request has no body.
ResponsePtr perform(const ApiPtr& api, Verb verb, const QString& url, const std::optional<Json>& body)
{
    switch (verb) {
    case Verb::Get:
        return api->Get(url);
    case Verb::Delete:
        return api->Delete(url);
    case Verb::Post:
        return api->Post(url, body.value_or(Json()));
    case Verb::Put:
        return api->Put(url, body.value_or(Json()));
    }
    return {};
}

} // namespace

// Adds a bearer header only when the trimmed token is non-empty, and Content-Type only when a body
// is present. Blank query pairs are dropped.
ApiAnswer TSincronizacaoPai::sendBuilder(const RestRequest& request) const
{
    try {
        const int timeout = timeoutFor(request.timeoutMs);
        ApiPtr api = TApi::New(QString(), timeout, timeout);
        api->HeaderCustom(QStringLiteral("Accept"), QStringLiteral("application/json"));
        if (request.charsetUtf8)
            api->HeaderCustom(QStringLiteral("Accept-Charset"), QStringLiteral("utf-8"));
        const QString token = Token().trimmed();
        if (request.bearer && !token.isEmpty())
            api->HeaderCustom(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
        if (request.body)
            api->HeaderCustom(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        return noted(
            toAnswer(perform(api, request.verb, url(request, true), request.body), request.parseBody),
            request);
    } catch (const std::exception& e) {
        return noted(failedToSend(e), request); // no answer: the re-login rule decides
    }
}

// Sends no Accept or Content-Type headers and keeps blank query pairs. The bearer header uses the
// untrimmed token, even when it is empty.
ApiAnswer TSincronizacaoPai::sendAddress(const RestRequest& request) const
{
    try {
        const int timeout = timeoutFor(request.timeoutMs);
        ApiPtr api = TApi::New(QString(), timeout, timeout);
        if (request.bearer)
            api->HeaderCustom(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + Token());
        return noted(
            toAnswer(perform(api, request.verb, url(request, false), request.body), request.parseBody),
            request);
    } catch (const std::exception& e) {
        return noted(failedToSend(e), request);
    }
}

// Success is judged only by whether the token is non-blank after the procedure runs.
TSincronizacaoPai::Relogin TSincronizacaoPai::runReauthentication()
{
    const Procedure procedure = reauthentication_.get();
    if (!procedure)
        return Relogin::NotSet;
    procedure();
    return Token().trimmed().isEmpty() ? Relogin::TokenEmpty : Relogin::TokenReady;
}

// Sends at most twice. With only401, only a 401 triggers re-login; otherwise status 0 does too.
// Example: 401, then a re-login that leaves a token, then 200 gives Answered with the second
// answer, while a second 401 gives Rejected. With no procedure set, the first rejected answer
// comes back as Answered, so callers still check its status.
TSincronizacaoPai::Exchange TSincronizacaoPai::exchange(const std::function<ApiAnswer()>& send, bool only401)
{
    auto rejected = [only401](const ApiAnswer& a) {
        return a.status == 401 || (!only401 && a.status == 0);
    };
    Exchange ex;
    ex.answer = send();
    if (!rejected(ex.answer))
        return ex;
    switch (runReauthentication()) {
    case Relogin::NotSet:
        return ex;
    case Relogin::TokenEmpty:
        ex.outcome = Exchange::Outcome::Stopped;
        return ex;
    case Relogin::TokenReady:
        break;
    }
    ex.answer = send();
    if (rejected(ex.answer))
        ex.outcome = Exchange::Outcome::Rejected;
    return ex;
}

// Checks in order: the outcome, no answer, a failure status, a non-JSON body, and finally the
// answer's "mensagem" field.
QString TSincronizacaoPai::describe(const Exchange& ex, const QString& resource)
{
    switch (ex.outcome) {
    case Exchange::Outcome::Stopped:
        return QStringLiteral("%1: sem token após o novo login").arg(resource);
    case Exchange::Outcome::Rejected:
        return QStringLiteral("%1: recusado de novo após o novo login (status %2)")
            .arg(resource)
            .arg(ex.answer.status);
    case Exchange::Outcome::Answered:
        break;
    }
    if (ex.answer.noAnswer())
        return QStringLiteral("%1: sem resposta do serviço: %2").arg(resource, ex.answer.error);
    if (ex.answer.failureStatus()) {
        const QString falha =
            QStringLiteral("%1: falha do serviço (status %2)").arg(resource).arg(ex.answer.status);
        // a redirect not followed says why
        return ex.answer.error.isEmpty() ? falha : falha + QStringLiteral(": ") + ex.answer.error;
    }
    if (!ex.answer.isObject())
        return QStringLiteral("%1: resposta que não é JSON (status %2)").arg(resource).arg(ex.answer.status);
    const QString mensagem = ex.answer.text("mensagem");
    return QStringLiteral("%1: %2").arg(resource, mensagem.isEmpty() ? QStringLiteral("resposta inesperada")
                                                                     : mensagem);
}

// start counts records, not pages. The first request sends flag "S" and reads total_registros;
// later requests send "N". Example with pageSize 2000 and total 4500: starts are 0, 2000 and 4000,
// expecting 2000, 2000 and 500 records, and any shorter page makes the run incomplete.
RunResult TSincronizacaoPai::fetchPages(int pageSize,
                                        const std::function<ApiAnswer(int start, const QString& flag)>& send,
                                        const std::function<RunResult(const Json& answer)>& writePage,
                                        bool only401)
{
    long long start = 0;
    long long total = 0;
    QString flag = QStringLiteral("S");
    do {
        Exchange ex = exchange([&] { return send(static_cast<int>(start), flag); }, only401);
        if (ex.outcome != Exchange::Outcome::Answered || ex.answer.failureStatus() || !ex.answer.isObject() ||
            ex.answer.erro())
            return RunResult::incomplete(describe(ex, QStringLiteral("página %1").arg(start)));
        const Json& answer = *ex.answer.json;
        const Json* registros = ObterValorJsonArray(answer, "registros");
        if (!registros)
            return RunResult::incomplete(QStringLiteral("página %1: resposta sem registros").arg(start));
        if (start == 0) {
            const Json* t = jsonAt(answer, "total_registros");
            total =
                t && t->is_number() ? t->get<long long>() : ObterValorJsonInteiro(answer, "total_registros");
            flag = QStringLiteral("N");
        }
        // Clamped at 0, so with a total of 0 an empty first page is accepted and the empty check
        // below ends the loop as done.
        const long long expected = std::min<long long>(pageSize, std::max<long long>(0, total - start));
        if (static_cast<long long>(registros->size()) < expected)
            return RunResult::incomplete(QStringLiteral("página %1: %2 registros de %3 anunciados")
                                             .arg(start)
                                             .arg(registros->size())
                                             .arg(expected));
        if (registros->empty())
            break;
        if (RunResult written = writePage(answer); !written)
            return written;
        // The loop condition tests the advanced start: with a total of 0, a non-empty first page
        // is written and the loop then stops.
        start += pageSize;
    } while (start < total);
    return RunResult::done();
}

// A non-array or empty input returns the default PageWrite, with no transaction opened.
TSincronizacaoPai::PageWrite
TSincronizacaoPai::gravarRegistros(const Json& registros, const QString& table, const QString& keyColumn,
                                   const QString& label, bool foreignKeysOff,
                                   const std::function<Params(const Json&)>& extra)
{
    PageWrite result;
    if (!registros.is_array() || registros.empty())
        return result;
    Database& db = ConexaoWeb();
    std::optional<ForeignKeysOff> bracket; // the store's: holds the connection while the switch is off
    if (foreignKeysOff)
        bracket.emplace(db); // outside the transaction: SQLite ignores the pragma inside one
    Transaction transaction(db);
    RecordUpserter upserter(db, table, keyColumn);
    RecordRefusals refusals(db, EmpresaIdpk());
    const std::string key = keyColumn.toStdString();
    // Non-object or empty records count as skipped, with no refusal noted.
    for (const Json& record : registros) {
        if (!record.is_object() || record.empty()) {
            ++result.skipped;
            continue;
        }
        try {
            upserter.upsert(record, extra ? extra(record) : Params{});
            ++result.stored;
        } catch (const std::exception& e) {
            ++result.skipped;
            RecordRefusals::Record about;
            about.content = QString::fromStdString(record.dump());
            about.carried = [&record](const QString& column) {
                return record.contains(column.toStdString());
            };
            // A refusal that note does not take goes to the general error log instead.
            if (!refusals.note(
                    label, RecordRefusals::identify(key.c_str(), ObterValorJsonTexto(record, key.c_str())), e,
                    about))
                RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("EDatabaseError"), label);
            // A failure that ended the transaction undoes the whole page: stored resets to 0 and
            // the run becomes incomplete, naming the table.
            if (!db.inTransaction()) {
                result.stored = 0;
                result.run =
                    RunResult::incomplete(QStringLiteral("%1: %2").arg(table, RecordRefusals::pageUndone(e)));
                return result;
            }
        }
    }
    // Commits only after every record has been tried; the noted refusals then give the page's
    // result for the table.
    transaction.commit();
    result.run = refusals.result(table);
    return result;
}

} // namespace zk::sync

#pragma once
// The system's own small HTTP client over libcurl.
//
// One client per request: TApi::New(...), optional headers, one verb, then read
// the answer. Requests are synchronous and may be made from any thread; no
// state is shared between clients.
//
// Only http and https are spoken, on redirects too; a verb that sends or
// changes something follows only 307 and 308 within its own origin
// (httptransfer.h). TLS certificates and host names are always verified. A
// request that gets no answer at all (refused, time-out, TLS failure, refused
// protocol, garbage) gives a response with status 0 and an error text, never
// a null pointer, so callers test statusCode() alone.
#include "core/base/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zk {

class IResponse
{
public:
    virtual ~IResponse() = default;

    // HTTP status, or 0 when no answer arrived.
    virtual int statusCode() const = 0;
    // The reason phrase of the status line ("OK", "Not Found"), may be empty.
    virtual QString statusText() const = 0;
    // Answer headers in the order received (names as sent by the server).
    virtual const QList<QPair<QString, QString>>& headers() const = 0;
    // First value of a header, name compared ignoring case; empty when absent.
    virtual QString header(const QString& name) const = 0;
    // The body decoded as UTF-8; for DownloadFile, the path of the saved file.
    virtual QString GetResponseData() const = 0;
    // The raw body (empty for DownloadFile).
    virtual const QByteArray& body() const = 0;
    // Why no answer arrived (status 0), why a download was not kept, or why a
    // redirect answer was not followed (its 3xx status stays).
    virtual QString errorText() const = 0;
    // 200..299.
    bool ok() const { return statusCode() >= 200 && statusCode() < 300; }
};
using ResponsePtr = std::shared_ptr<IResponse>;

class IApi;
using ApiPtr = std::shared_ptr<IApi>;

class IApi
{
public:
    using OnInternalError = std::function<void(const QString& error)>;
    using OnCommunicationError =
        std::function<void(int statusCode, const QString& statusText, const QString& error)>;

    virtual ~IApi() = default;

    // Appends the header name: value when both are non-empty. While no custom
    // header exists the defaults go out ("Content-Type: application/json",
    // "Accept: application/json" and the client's Authorization); once one
    // exists, none of them does.
    virtual ApiPtr HeaderCustom(const QString& name, const QString& value) = 0;

    // Send (upload) stall time-out, response time-out and connection time-out,
    // in milliseconds. The first two end a request when no byte moves for that
    // long, so a large download that keeps flowing is never cut.
    virtual ApiPtr setTimeoutRequest(int ms) = 0;
    virtual ApiPtr setTimeoutResponse(int ms) = 0;
    virtual ApiPtr setConnectTimeout(int ms) = 0;
    // Largest body accepted (bytes); a larger answer ends the request with
    // status 0. 0 means no limit.
    virtual ApiPtr setMaxBodyBytes(qint64 bytes) = 0;

    // Hooks for the caller; no error text carries a header or request body.
    virtual ApiPtr setOnInternalError(OnInternalError handler) = 0;
    virtual ApiPtr setOnCommunicationError(OnCommunicationError handler) = 0;

    virtual ResponsePtr Get(const QString& url) = 0;
    virtual ResponsePtr Head(const QString& url) = 0;
    virtual ResponsePtr Delete(const QString& url) = 0;

    // JSON bodies go out as ASCII JSON (every character outside 32..127
    // escaped). A null Json sends the verb with an empty body.
    virtual ResponsePtr Post(const QString& url, const Json& body) = 0;
    virtual ResponsePtr Put(const QString& url, const Json& body) = 0;
    virtual ResponsePtr Patch(const QString& url, const Json& body) = 0;

    // Raw text bodies, sent as they are.
    virtual ResponsePtr PostText(const QString& url, const QByteArray& body) = 0;
    virtual ResponsePtr PatchText(const QString& url, const QByteArray& body) = 0;
    // The lines joined with every CR LF removed, as UTF-8.
    virtual ResponsePtr PostLines(const QString& url, const QStringList& lines) = 0;

    // Multipart form: text field "main" = "true" and the file as part "file"
    // with its MIME type. A missing file sends nothing (status 0).
    virtual ResponsePtr PostFile(const QString& url, const QString& filePath) = 0;
    // Multipart form: one part "files" holding data, named fileName. A null
    // pointer sends nothing (status 0).
    virtual ResponsePtr PostStream(const QString& url, const QByteArray* data, const QString& fileName) = 0;

    // GET streamed into saveFile + ".part", which is renamed to saveFile only
    // for a 2xx answer. The folder is created when missing and an existing file
    // at saveFile is removed first, so after a failure (error status, broken
    // transfer, size cap, file not creatable) nothing is left under saveFile.
    // GetResponseData() is saveFile.
    virtual ResponsePtr DownloadFile(const QString& url, const QString& saveFile) = 0;
};

class TApi
{
public:
    // authorization: sent as the Authorization header while no custom header
    // exists. The connection time-out starts at 10000 ms.
    static ApiPtr New(const QString& authorization, int requestTimeoutMs, int responseTimeoutMs);

    // True when a HEAD to the connectivity probe gets a status below 400.
    static bool HaveInternet();
    // The probe address; an empty text restores the default (the service
    // address when ZELKORIA_API_URL is set, otherwise a public HTTPS site).
    static void setConnectivityProbeUrl(const QString& url);
    static QString connectivityProbeUrl();
};

// Wraps an answer (tests and callers that build one by hand).
ResponsePtr makeResponse(int statusCode, const QString& statusText, QByteArray body, QString errorText = {});

} // namespace zk

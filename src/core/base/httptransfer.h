#pragma once
// One HTTP request carried out over libcurl, for TApi (api.cpp), in named
// steps that run in this order: the download target, the address (and what
// may be followed), the headers, the body, the transfer, then either the
// failure text or the publication of the download.
//
// A request that gets no answer ends with status 0 and its reason: libcurl's
// own text (refused, TLS, name lookup, redirect refused), or ours for what we
// stop ourselves (no byte for longer than the time-out, an answer over the
// size cap, a download that cannot be written, the program closing). Once the
// background-work runner begins shutdown, a transfer in flight ends within
// one poll slice (25 ms) instead of waiting out its time-outs.
//
// GET and HEAD follow redirects (at most five). Every other verb follows only
// a 307 or 308 that stays within the request's origin (scheme, host and
// port, as libcurl's URL parser reads them, the host as written), sent again
// with its method, body and headers, at most five times; any other redirect
// is the answer itself, status and all. A 307 or 308 that is not followed
// (another origin, one hop too many, no Location or one that cannot be used)
// is an answer too: its status and body stay, and `error` says why it went no
// further. No verb follows a Location that names credentials
// ("user:password@"), which would go out as an authorization the caller
// never gave: that redirect is the answer, status and headers, and `error`
// says so. Error texts never show the credentials of an address.
#include "core/base/api.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace zk::http {

class Response final : public IResponse
{
public:
    int status = 0;
    QString reason;
    QList<QPair<QString, QString>> headerList;
    QByteArray data;
    QString responseText;
    bool responseTextSet = false;
    QString error;

    int statusCode() const override { return status; }
    QString statusText() const override { return reason; }
    const QList<QPair<QString, QString>>& headers() const override { return headerList; }
    QString header(const QString& name) const override;
    QString GetResponseData() const override;
    const QByteArray& body() const override { return data; }
    QString errorText() const override { return error; }
};

enum class BodyKind
{
    None,
    Bytes,
    Multipart
};

struct Request
{
    QByteArray method; // GET, HEAD, POST, PUT, PATCH, DELETE
    QString url;
    BodyKind kind = BodyKind::None;
    QByteArray body;
    QString multipartFile;
    const QByteArray* multipartStream = nullptr;
    QString multipartStreamName;
    QString saveFile; // DownloadFile
};

// What one client sends with every request.
struct Settings
{
    QString authorization; // sent while no custom header exists
    QList<QPair<QString, QString>> headers;
    int timeoutRequestMs = 0;
    int timeoutResponseMs = 0;
    int connectTimeoutMs = 10000;
    qint64 maxBodyBytes = 0; // 0: no limit
};

struct Outcome
{
    std::shared_ptr<Response> response;
    // No usable answer (status 0); response->error says why.
    bool failed = false;
};

// Never throws for a failed request: the outcome says what happened.
Outcome perform(const Settings& settings, const Request& request);

// Why a write's 307 or 308 from `from` to `next` is not followed, in the
// words `error` gives; empty when it is followed (the redirect rule above).
QString refusedWriteRedirect(const QString& from, const QString& next);

} // namespace zk::http

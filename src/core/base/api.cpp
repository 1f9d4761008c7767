// TApi: the verbs, their settings and the caller's hooks. How one request
// is carried out is in httptransfer.cpp.
#include "core/base/api.h"

#include "core/base/httptransfer.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace zk {
namespace {

// The last choice of connectivityProbeUrl, used when no address was set and ZELKORIA_API_URL is
// empty.
constexpr const char* kDefaultProbeUrl = "https://www.google.com/";

using http::BodyKind;

// A request as the verbs build it; how the answer is reported is theirs.
struct Request : http::Request
{
    // Picks the error text handed to the communication hook: the answer's body when true,
    // otherwise "Endpoint: " and the URL.
    bool errorWithBody = false;
};

bool hasLineBreak(const QString& s)
{
    // A CR or LF would split a header line in two, so HeaderCustom refuses names or values that
    // hold one, or a NUL.
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

class TApiImpl final : public IApi, public std::enable_shared_from_this<TApiImpl>
{
public:
    // Only these three settings are set here; the rest start as http::Settings leaves them.
    TApiImpl(QString authorization, int requestTimeoutMs, int responseTimeoutMs)
    {
        settings_.authorization = std::move(authorization);
        settings_.timeoutRequestMs = requestTimeoutMs;
        settings_.timeoutResponseMs = responseTimeoutMs;
    }

    ApiPtr HeaderCustom(const QString& name, const QString& value) override
    {
        // An empty name or value is ignored without calling the internal-error hook; only a
        // malformed non-empty pair reports.
        if (!name.isEmpty() && !value.isEmpty()) {
            if (hasLineBreak(name) || hasLineBreak(value) || name.contains(QLatin1Char(':'))) {
                internalError(QStringLiteral("Header refused: name or value holds a line break or colon"));
            } else {
                // Setting a header again replaces its value: one header per
                // name goes out, in the place it was first added.
                auto& headers = settings_.headers;
                auto same = std::find_if(headers.begin(), headers.end(), [&](const auto& h) {
                    // Names compare ignoring case, so "accept" after "Accept" replaces the first
                    // value instead of adding a second header.
                    return h.first.compare(name, Qt::CaseInsensitive) == 0;
                });
                if (same != headers.end())
                    same->second = value;
                else
                    headers.append({name, value});
            }
        }
        // Setters return the client so calls chain; shared_from_this needs the object to be owned
        // by a shared_ptr, as New makes it.
        return shared_from_this();
    }
    ApiPtr setTimeoutRequest(int ms) override
    {
        settings_.timeoutRequestMs = ms;
        return shared_from_this();
    }
    ApiPtr setTimeoutResponse(int ms) override
    {
        settings_.timeoutResponseMs = ms;
        return shared_from_this();
    }
    ApiPtr setConnectTimeout(int ms) override
    {
        settings_.connectTimeoutMs = ms;
        return shared_from_this();
    }
    ApiPtr setMaxBodyBytes(qint64 bytes) override
    {
        settings_.maxBodyBytes = bytes;
        return shared_from_this();
    }
    ApiPtr setOnInternalError(OnInternalError handler) override
    {
        onInternalError_ = std::move(handler);
        return shared_from_this();
    }
    ApiPtr setOnCommunicationError(OnCommunicationError handler) override
    {
        onCommunicationError_ = std::move(handler);
        return shared_from_this();
    }

    ResponsePtr Get(const QString& url) override { return perform(simple("GET", url)); }
    ResponsePtr Head(const QString& url) override { return perform(simple("HEAD", url)); }
    ResponsePtr Delete(const QString& url) override { return perform(simple("DELETE", url)); }

    ResponsePtr Post(const QString& url, const Json& body) override { return jsonVerb("POST", url, body); }
    ResponsePtr Put(const QString& url, const Json& body) override { return jsonVerb("PUT", url, body); }
    ResponsePtr Patch(const QString& url, const Json& body) override { return jsonVerb("PATCH", url, body); }

    ResponsePtr PostText(const QString& url, const QByteArray& body) override
    {
        return perform(withBody("POST", url, body, true));
    }
    ResponsePtr PatchText(const QString& url, const QByteArray& body) override
    {
        return perform(withBody("PATCH", url, body, false));
    }
    ResponsePtr PostLines(const QString& url, const QStringList& lines) override
    {
        // Joining with CR LF and then removing every CR LF leaves the lines run together, e.g.
        // ["a", "b"] is sent as "ab".
        QString text = lines.join(QStringLiteral("\r\n"));
        text.remove(QStringLiteral("\r\n"));
        return perform(withBody("POST", url, text.toUtf8(), true));
    }

    ResponsePtr PostFile(const QString& url, const QString& filePath) override
    {
        // Checked before any transfer, so a missing path or a folder gives a status-0 response and
        // an internal-error call.
        if (filePath.isEmpty() || !QFileInfo(filePath).isFile())
            return noRequest(QStringLiteral("File not found: %1").arg(filePath));
        Request r = simple("POST", url);
        r.kind = BodyKind::Multipart;
        r.multipartFile = filePath;
        return perform(r);
    }

    ResponsePtr PostStream(const QString& url, const QByteArray* data, const QString& fileName) override
    {
        if (!data)
            return noRequest(QStringLiteral("No data to send"));
        Request r = simple("POST", url);
        r.kind = BodyKind::Multipart;
        // Only the pointer is stored, so the bytes must stay alive until perform returns.
        r.multipartStream = data;
        r.multipartStreamName = fileName;
        return perform(r);
    }

    ResponsePtr DownloadFile(const QString& url, const QString& saveFile) override
    {
        Request r = simple("GET", url);
        r.saveFile = saveFile;
        return perform(r);
    }

private:
    static Request simple(const char* method, const QString& url)
    {
        Request r;
        r.method = method;
        r.url = url;
        return r;
    }
    static Request withBody(const char* method, const QString& url, QByteArray body, bool errorWithBody)
    {
        Request r = simple(method, url);
        r.kind = BodyKind::Bytes;
        r.body = std::move(body);
        r.errorWithBody = errorWithBody;
        return r;
    }
    ResponsePtr jsonVerb(const char* method, const QString& url, const Json& body)
    {
        QByteArray bytes;
        // A null Json leaves the bytes empty, so the verb goes out with an empty body instead of
        // the text null.
        if (!body.is_null())
            bytes = JsonParaBytesAscii(body);
        // Only POST reports the answer's body to the communication hook; PUT
        // and PATCH report the endpoint, as every other verb does.
        return perform(withBody(method, url, bytes, qstrcmp(method, "POST") == 0));
    }

    ResponsePtr noRequest(const QString& why)
    {
        // The status-0 response for a request that never starts; the reason is both its error text
        // and the internal-error message.
        auto r = std::make_shared<http::Response>();
        r->error = why;
        internalError(why);
        return r;
    }

    void internalError(const QString& message)
    {
        if (onInternalError_) {
            // Exceptions from the caller's hook are swallowed, so reporting an error never
            // replaces the response the verb returns.
            try {
                onInternalError_(message);
            } catch (...) {
            }
        }
    }

    ResponsePtr perform(const Request& req);

    http::Settings settings_;
    OnInternalError onInternalError_;
    OnCommunicationError onCommunicationError_;
};

ResponsePtr TApiImpl::perform(const Request& req)
{
    const http::Outcome outcome = http::perform(settings_, req);
    const std::shared_ptr<http::Response>& response = outcome.response;
    // A transfer with no answer goes only to the internal-error hook; the communication hook is
    // for answers that arrived.
    if (outcome.failed) {
        internalError(response->error);
        return response;
    }
    // The status is tested as decimal text: 200 or 204 begin with "20" and are not reported, while
    // 301, 404 or 500 reach the hook when one is set.
    if (!QString::number(response->status).startsWith(QLatin1String("20")) && onCommunicationError_) {
        try {
            onCommunicationError_(response->status, response->reason,
                                  req.errorWithBody ? QString::fromUtf8(response->data)
                                                    : QStringLiteral("Endpoint: ") + req.url);
        } catch (...) {
        }
    }
    return response;
}

QMutex& probeMutex()
{
    // A function-local static is created once, even with several threads, and the mutex guards the
    // address it protects.
    static QMutex m;
    return m;
}

QString& probeUrl()
{
    static QString url;
    return url;
}

} // namespace

ApiPtr TApi::New(const QString& authorization, int requestTimeoutMs, int responseTimeoutMs)
{
    return std::make_shared<TApiImpl>(authorization, requestTimeoutMs, responseTimeoutMs);
}

void TApi::setConnectivityProbeUrl(const QString& url)
{
    QMutexLocker lock(&probeMutex());
    probeUrl() = url;
}

QString TApi::connectivityProbeUrl()
{
    {
        QMutexLocker lock(&probeMutex());
        // The lock is released before the environment is read; a set address wins over
        // ZELKORIA_API_URL, which wins over the default.
        if (!probeUrl().isEmpty())
            return probeUrl();
    }
    const QString service = qEnvironmentVariable("ZELKORIA_API_URL");
    if (!service.isEmpty())
        return service;
    return QString::fromLatin1(kDefaultProbeUrl);
}

bool TApi::HaveInternet()
{
    try {
        // A fresh client with no authorization and 10-second send and response time-outs; any
        // exception counts as no connection.
        const ResponsePtr r = New(QString(), 10000, 10000)->Head(connectivityProbeUrl());
        // Any answer below 400, redirects included, counts as online; status 0, meaning no answer,
        // does not.
        return r && r->statusCode() > 0 && r->statusCode() < 400;
    } catch (...) {
        return false;
    }
}

ResponsePtr makeResponse(int statusCode, const QString& statusText, QByteArray body, QString errorText)
{
    // No request is made and no hook is called; only the four given values are set.
    auto r = std::make_shared<http::Response>();
    r->status = statusCode;
    r->reason = statusText;
    r->data = std::move(body);
    r->error = std::move(errorText);
    return r;
}

} // namespace zk

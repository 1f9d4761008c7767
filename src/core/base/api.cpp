#include "core/base/api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <mutex>

namespace zk {
namespace {

constexpr int kDefaultConnectTimeoutMs = 10000;
constexpr int kMaxRedirects = 5;
// The longest a single wait inside a transfer may last, so that the stall
// time-outs hold to within this margin.
constexpr int kPollSliceMs = 25;
// Error bodies of a download are kept in memory up to this size for the caller.
constexpr qint64 kMaxDownloadErrorBody = 1024 * 1024;
constexpr const char* kDefaultProbeUrl = "https://www.google.com/";

void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlEasyDeleter
{
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlMultiDeleter
{
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct CurlSlistDeleter
{
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlMimeDeleter
{
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

class TResponse final : public IResponse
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
    QString header(const QString& name) const override
    {
        for (const auto& h : headerList) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
    QString GetResponseData() const override
    {
        return responseTextSet ? responseText : QString::fromUtf8(data);
    }
    const QByteArray& body() const override { return data; }
    QString errorText() const override { return error; }
};

// Everything one transfer collects through libcurl's callbacks.
struct Transfer
{
    TResponse* response = nullptr;
    QFile* file = nullptr; // download target (".part"), only for 2xx answers
    bool fileDecided = false;
    bool toFile = false;
    bool writeFailed = false;
    bool tooBig = false;
    qint64 maxBytes = 0;
    qint64 received = 0;
    qint64 activity = 0; // grows with every header or body byte
    CURL* easy = nullptr;
};

size_t onHeader(char* buffer, size_t size, size_t count, void* userdata)
{
    auto* t = static_cast<Transfer*>(userdata);
    const size_t n = size * count;
    t->activity += static_cast<qint64>(n);
    QByteArray line(buffer, static_cast<qsizetype>(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new status line (after a redirect or a 100 Continue): start over.
        t->response->headerList.clear();
        const int firstSpace = line.indexOf(' ');
        const int secondSpace = firstSpace < 0 ? -1 : line.indexOf(' ', firstSpace + 1);
        t->response->reason =
            secondSpace < 0 ? QString() : QString::fromLatin1(line.mid(secondSpace + 1)).trimmed();
        return n;
    }
    const int colon = line.indexOf(':');
    if (colon > 0) {
        t->response->headerList.append({QString::fromLatin1(line.left(colon)).trimmed(),
                                        QString::fromUtf8(line.mid(colon + 1)).trimmed()});
    }
    return n;
}

size_t onBody(char* buffer, size_t size, size_t count, void* userdata)
{
    auto* t = static_cast<Transfer*>(userdata);
    const size_t n = size * count;
    t->activity += static_cast<qint64>(n);
    t->received += static_cast<qint64>(n);
    if (t->maxBytes > 0 && t->received > t->maxBytes) {
        t->tooBig = true;
        return 0;
    }
    if (t->file && !t->fileDecided) {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        t->toFile = code >= 200 && code < 300;
        t->fileDecided = true;
    }
    if (t->file && t->toFile) {
        if (t->file->write(buffer, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
            t->writeFailed = true;
            return 0;
        }
        return n;
    }
    if (t->file && t->response->data.size() + static_cast<qint64>(n) > kMaxDownloadErrorBody)
        return n; // an oversized error body is dropped, the status still counts
    t->response->data.append(buffer, static_cast<qsizetype>(n));
    return n;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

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
    bool sendBody = false; // POST/PUT/PATCH always carry a (possibly empty) body
    QString multipartFile;
    const QByteArray* multipartStream = nullptr;
    QString multipartStreamName;
    QString saveFile; // DownloadFile
    bool errorWithBody = false;
};

class TApiImpl final : public IApi, public std::enable_shared_from_this<TApiImpl>
{
public:
    TApiImpl(QString authorization, int requestTimeoutMs, int responseTimeoutMs)
        : authorization_(std::move(authorization)), timeoutRequest_(requestTimeoutMs),
          timeoutResponse_(responseTimeoutMs)
    {}

    ApiPtr HeaderCustom(const QString& name, const QString& value) override
    {
        if (!name.isEmpty() && !value.isEmpty()) {
            if (hasLineBreak(name) || hasLineBreak(value) || name.contains(QLatin1Char(':'))) {
                internalError(QStringLiteral("Header refused: name or value holds a line break or colon"));
            } else {
                // Setting a header again replaces its value: one header per
                // name goes out, in the place it was first added.
                auto same = std::find_if(headers_.begin(), headers_.end(), [&](const auto& h) {
                    return h.first.compare(name, Qt::CaseInsensitive) == 0;
                });
                if (same != headers_.end())
                    same->second = value;
                else
                    headers_.append({name, value});
            }
        }
        return shared_from_this();
    }
    ApiPtr setTimeoutRequest(int ms) override
    {
        timeoutRequest_ = ms;
        return shared_from_this();
    }
    ApiPtr setTimeoutResponse(int ms) override
    {
        timeoutResponse_ = ms;
        return shared_from_this();
    }
    ApiPtr setConnectTimeout(int ms) override
    {
        connectTimeout_ = ms;
        return shared_from_this();
    }
    ApiPtr setMaxBodyBytes(qint64 bytes) override
    {
        maxBodyBytes_ = bytes;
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
        QString text = lines.join(QStringLiteral("\r\n"));
        text.remove(QStringLiteral("\r\n"));
        return perform(withBody("POST", url, text.toUtf8(), true));
    }

    ResponsePtr PostFile(const QString& url, const QString& filePath) override
    {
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
        r.sendBody = true;
        r.errorWithBody = errorWithBody;
        return r;
    }
    ResponsePtr jsonVerb(const char* method, const QString& url, const Json& body)
    {
        QByteArray bytes;
        if (!body.is_null())
            bytes = JsonParaBytesAscii(body);
        // Only POST reports the answer's body to the communication hook; PUT
        // and PATCH report the endpoint, as every other verb does.
        return perform(withBody(method, url, bytes, qstrcmp(method, "POST") == 0));
    }

    ResponsePtr noRequest(const QString& why)
    {
        auto r = std::make_shared<TResponse>();
        r->error = why;
        internalError(why);
        return r;
    }

    void internalError(const QString& message)
    {
        if (onInternalError_) {
            try {
                onInternalError_(message);
            } catch (...) {
            }
        }
    }

    ResponsePtr perform(const Request& req);

    QString authorization_;
    int timeoutRequest_;
    int timeoutResponse_;
    int connectTimeout_ = kDefaultConnectTimeoutMs;
    qint64 maxBodyBytes_ = 0;
    QList<QPair<QString, QString>> headers_;
    OnInternalError onInternalError_;
    OnCommunicationError onCommunicationError_;
};

ResponsePtr TApiImpl::perform(const Request& req)
{
    auto response = std::make_shared<TResponse>();
    const auto fail = [&](const QString& why) {
        response->status = 0;
        response->error = why;
        internalError(why);
        return response;
    };

    ensureCurlInitialised();
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return fail(QStringLiteral("Could not start an HTTP request"));
    CURL* h = easy.get();

    // Download target: the final name is cleared first and only ever gets a
    // complete 2xx body, through the rename below.
    std::unique_ptr<QFile> partFile;
    QString partPath;
    if (!req.saveFile.isEmpty()) {
        const QFileInfo target(req.saveFile);
        if (!QDir().mkpath(target.absolutePath()))
            return fail(QStringLiteral("Could not create the folder %1").arg(target.absolutePath()));
        if (target.exists() && !QFile::remove(req.saveFile))
            return fail(QStringLiteral("Could not replace %1").arg(req.saveFile));
        partPath = req.saveFile + QStringLiteral(".part");
        partFile = std::make_unique<QFile>(partPath);
        if (!partFile->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("Could not create %1: %2").arg(partPath, partFile->errorString()));
        response->responseText = req.saveFile;
        response->responseTextSet = true;
    }
    const auto dropPart = [&] {
        if (partFile) {
            partFile->close();
            QFile::remove(partPath);
        }
    };

    Transfer t;
    t.response = response.get();
    t.file = partFile.get();
    t.maxBytes = maxBodyBytes_;
    t.easy = h;

    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = req.url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    // Requests to this machine never go through a proxy from the environment.
    QByteArray noProxy = qgetenv("no_proxy");
    if (noProxy.isEmpty())
        noProxy = qgetenv("NO_PROXY");
    noProxy += noProxy.isEmpty() ? "localhost,127.0.0.1,::1" : ",localhost,127.0.0.1,::1";
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.constData());

    std::unique_ptr<curl_slist, CurlSlistDeleter> headerList;
    const auto addHeader = [&](const QByteArray& line) {
        curl_slist* next = curl_slist_append(headerList.get(), line.constData());
        if (next) {
            (void)headerList.release();
            headerList.reset(next);
        }
    };
    bool customContentType = false;
    bool customAccept = false;
    if (headers_.isEmpty()) {
        if (req.kind != BodyKind::Multipart)
            addHeader("Content-Type: application/json");
        addHeader("Accept: application/json");
        if (!authorization_.isEmpty())
            addHeader("Authorization: " + authorization_.toUtf8());
    } else {
        for (const auto& hdr : headers_) {
            if (hdr.first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
                customContentType = true;
            if (hdr.first.compare(QLatin1String("Accept"), Qt::CaseInsensitive) == 0)
                customAccept = true;
            addHeader(hdr.first.toUtf8() + ": " + hdr.second.toUtf8());
        }
        // Custom headers replace all the defaults, libcurl's own "Accept: */*" too.
        if (!customAccept)
            addHeader("Accept:");
        // Without a header of its own the body goes out with no content type,
        // rather than the form type libcurl would add.
        if (req.kind == BodyKind::Bytes && !customContentType)
            addHeader("Content-Type:");
    }
    addHeader("Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

    std::unique_ptr<curl_mime, CurlMimeDeleter> mime;
    QByteArray fileNameBytes, mimeTypeBytes, filePathBytes;
    if (req.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (req.kind == BodyKind::Bytes) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.constData());
        if (req.method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.constData());
    } else if (req.kind == BodyKind::Multipart) {
        mime.reset(curl_mime_init(h));
        QMimeDatabase mimeDb;
        if (!req.multipartFile.isEmpty()) {
            curl_mimepart* main = curl_mime_addpart(mime.get());
            curl_mime_name(main, "main");
            curl_mime_data(main, "true", CURL_ZERO_TERMINATED);
            curl_mimepart* file = curl_mime_addpart(mime.get());
            curl_mime_name(file, "file");
            filePathBytes = QFile::encodeName(req.multipartFile);
            if (curl_mime_filedata(file, filePathBytes.constData()) != CURLE_OK)
                return fail(QStringLiteral("Could not read %1").arg(req.multipartFile));
            mimeTypeBytes =
                mimeDb.mimeTypeForFile(req.multipartFile, QMimeDatabase::MatchExtension).name().toUtf8();
            curl_mime_type(file, mimeTypeBytes.constData());
        } else {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, "files");
            curl_mime_data(part, req.multipartStream->constData(),
                           static_cast<size_t>(req.multipartStream->size()));
            fileNameBytes = req.multipartStreamName.toUtf8();
            curl_mime_filename(part, fileNameBytes.constData());
            mimeTypeBytes = mimeDb.mimeTypeForFile(req.multipartStreamName, QMimeDatabase::MatchExtension)
                                .name()
                                .toUtf8();
            curl_mime_type(part, mimeTypeBytes.constData());
        }
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    } else if (req.method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.constData());
    }

    // Drive the transfer ourselves so that both stall time-outs hold to the
    // millisecond: libcurl's own low-speed check works in whole seconds.
    curl_multi_add_handle(multi.get(), h);
    using Clock = std::chrono::steady_clock;
    auto lastActivityAt = Clock::now();
    qint64 lastActivity = -1;
    bool timedOut = false;
    int running = 1;
    const qint64 uploadSize = req.kind == BodyKind::Bytes ? req.body.size() : -1;
    for (;;) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK || running == 0)
            break;
        curl_multi_poll(multi.get(), nullptr, 0, kPollSliceMs, nullptr);

        curl_off_t uploaded = 0, connectTime = 0;
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectTime);
        const qint64 activity = t.activity + static_cast<qint64>(uploaded);
        const auto now = Clock::now();
        if (activity != lastActivity || connectTime == 0) {
            // Until connected, the connection time-out governs.
            lastActivity = activity;
            lastActivityAt = now;
            continue;
        }
        const bool sending = uploadSize > 0 && uploaded < uploadSize;
        const int limit = sending ? timeoutRequest_ : timeoutResponse_;
        if (limit > 0 &&
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastActivityAt).count() >= limit) {
            timedOut = true;
            break;
        }
    }
    CURLcode result = CURLE_OK;
    bool finished = false;
    int pending = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &pending)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
            result = msg->data.result;
            finished = true;
        }
    }
    curl_multi_remove_handle(multi.get(), h);

    if (timedOut || !finished || result != CURLE_OK) {
        dropPart();
        QString why;
        if (timedOut)
            why = QStringLiteral("Time-out: no answer from %1").arg(req.url);
        else if (t.tooBig)
            why = QStringLiteral("Answer larger than %1 bytes from %2").arg(maxBodyBytes_).arg(req.url);
        else if (t.writeFailed && partFile)
            why = QStringLiteral("Could not write %1: %2").arg(partPath, partFile->errorString());
        else if (!finished)
            why = QStringLiteral("Request to %1 did not complete").arg(req.url);
        else
            why = QStringLiteral("%1 (%2)").arg(
                QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result)).trimmed(),
                req.url);
        response->headerList.clear();
        response->reason.clear();
        response->data.clear();
        return fail(why);
    }

    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    response->status = static_cast<int>(code);

    if (partFile) {
        partFile->close();
        if (response->ok()) {
            // rename(2) replaces atomically; nothing else sits under the final
            // name at any moment.
            if (std::rename(QFile::encodeName(partPath).constData(),
                            QFile::encodeName(req.saveFile).constData()) != 0) {
                QFile::remove(partPath);
                response->error = QStringLiteral("Could not move the download to %1").arg(req.saveFile);
                response->status = 0;
                internalError(response->error);
                return response;
            }
        } else {
            QFile::remove(partPath);
            response->error = QStringLiteral("HTTP %1: nothing saved to %2").arg(code).arg(req.saveFile);
        }
    }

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
        const ResponsePtr r = New(QString(), 10000, 10000)->Head(connectivityProbeUrl());
        return r && r->statusCode() > 0 && r->statusCode() < 400;
    } catch (...) {
        return false;
    }
}

ResponsePtr makeResponse(int statusCode, const QString& statusText, QByteArray body, QString errorText)
{
    auto r = std::make_shared<TResponse>();
    r->status = statusCode;
    r->reason = statusText;
    r->data = std::move(body);
    r->error = std::move(errorText);
    return r;
}

} // namespace zk

#include "core/base/httptransfer.h"

#include "core/base/mythread.h"
#include "core/base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <mutex>

namespace zk::http {

QString Response::header(const QString& name) const
{
    for (const auto& h : headerList) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString Response::GetResponseData() const
{
    return responseTextSet ? responseText : QString::fromUtf8(data);
}

namespace {

constexpr int kMaxRedirects = 5;
// The longest a single wait inside a transfer may last, so that the stall
// time-outs and the shutdown hold to within this margin.
constexpr int kPollSliceMs = 25;
// Error bodies of a download are kept in memory up to this size for the caller.
constexpr qint64 kMaxDownloadErrorBody = 1024 * 1024;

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

// Everything one transfer collects through libcurl's callbacks.
struct Progress
{
    Response* response = nullptr;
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
    auto* p = static_cast<Progress*>(userdata);
    const size_t n = size * count;
    p->activity += static_cast<qint64>(n);
    QByteArray line(buffer, static_cast<qsizetype>(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new status line (after a redirect or a 100 Continue): start over.
        p->response->headerList.clear();
        const int firstSpace = line.indexOf(' ');
        const int secondSpace = firstSpace < 0 ? -1 : line.indexOf(' ', firstSpace + 1);
        p->response->reason =
            secondSpace < 0 ? QString() : QString::fromLatin1(line.mid(secondSpace + 1)).trimmed();
        return n;
    }
    const int colon = line.indexOf(':');
    if (colon > 0) {
        p->response->headerList.append({QString::fromLatin1(line.left(colon)).trimmed(),
                                        QString::fromUtf8(line.mid(colon + 1)).trimmed()});
    }
    return n;
}

size_t onBody(char* buffer, size_t size, size_t count, void* userdata)
{
    auto* p = static_cast<Progress*>(userdata);
    const size_t n = size * count;
    p->activity += static_cast<qint64>(n);
    p->received += static_cast<qint64>(n);
    if (p->maxBytes > 0 && p->received > p->maxBytes) {
        p->tooBig = true;
        return 0;
    }
    if (p->file && !p->fileDecided) {
        long code = 0;
        curl_easy_getinfo(p->easy, CURLINFO_RESPONSE_CODE, &code);
        p->toFile = code >= 200 && code < 300;
        p->fileDecided = true;
    }
    if (p->file && p->toFile) {
        if (p->file->write(buffer, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
            p->writeFailed = true;
            return 0;
        }
        return n;
    }
    if (p->file && p->response->data.size() + static_cast<qint64>(n) > kMaxDownloadErrorBody)
        return n; // an oversized error body is dropped, the status still counts
    p->response->data.append(buffer, static_cast<qsizetype>(n));
    return n;
}

// A reading verb is followed wherever its redirects lead, as libcurl does.
// A verb that sends or changes something is followed only through 307 and
// 308, which re-send the method and the body: libcurl would turn it into a
// GET without its body on 301, 302 and 303, and whatever answered that GET
// would then stand for the upload's answer.
bool followedByLibcurl(const Request& request)
{
    return request.method == "GET" || request.method == "HEAD";
}

bool resendsMethodAndBody(int status)
{
    return status == 307 || status == 308;
}

struct CurlUrlDeleter
{
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// An address as libcurl's own URL parser reads it: the parser the request
// would be sent through, so that what is checked here is what would be
// used (a relative or scheme-relative Location already resolved by libcurl
// against the request's own address).
class ParsedUrl
{
public:
    explicit ParsedUrl(const QString& url) : handle_(curl_url())
    {
        ok_ = handle_ && curl_url_set(handle_.get(), CURLUPART_URL, url.toUtf8().constData(), 0) == CURLUE_OK;
    }
    bool ok() const { return ok_; }
    // Empty when the address has no such part.
    QByteArray part(CURLUPart which, unsigned flags = 0) const
    {
        char* value = nullptr;
        if (!ok_ || curl_url_get(handle_.get(), which, &value, flags) != CURLUE_OK)
            return {};
        QByteArray out(value);
        curl_free(value);
        return out;
    }
    bool has(CURLUPart which) const
    {
        char* value = nullptr;
        const bool present = ok_ && curl_url_get(handle_.get(), which, &value, 0) == CURLUE_OK;
        curl_free(value);
        return present;
    }
    // Whether the address names a user or a password ("user:password@",
    // "user@", or even "@"), which libcurl would send as Basic credentials.
    bool hasCredentials() const { return has(CURLUPART_USER) || has(CURLUPART_PASSWORD); }
    // The address with any credentials left out, fit for a log.
    QString shown() const
    {
        if (!ok_)
            return QStringLiteral("(unreadable address)");
        std::unique_ptr<CURLU, CurlUrlDeleter> copy(curl_url_dup(handle_.get()));
        curl_url_set(copy.get(), CURLUPART_USER, nullptr, 0);
        curl_url_set(copy.get(), CURLUPART_PASSWORD, nullptr, 0);
        char* value = nullptr;
        curl_url_get(copy.get(), CURLUPART_URL, &value, 0);
        const QString out = QString::fromUtf8(value);
        curl_free(value);
        return out;
    }

private:
    std::unique_ptr<CURLU, CurlUrlDeleter> handle_;
    bool ok_ = false;
};

bool asciiOnly(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// Why a write's 307 or 308 from `from` to `next` is not followed; empty when
// it is. A write goes on only to the origin it was sent to (same scheme,
// host and port): whatever answers elsewhere is not the service, and its
// success would stand for an upload the service never got. The host is
// compared as written: one that libcurl would first have to convert (a
// full-width "１２７.０.０.１", an international name) is no address the
// request was sent to, and its conversion depends on the machine's locale.
// Credentials in a Location would go out as an Authorization the caller
// never gave, so a Location that carries any is not followed either.
QString refusedWriteRedirect(const QString& from, const QString& next)
{
    const ParsedUrl origin(from), target(next);
    const QByteArray host = target.part(CURLUPART_HOST);
    if (!target.ok() || host.isEmpty() || !asciiOnly(host))
        return QStringLiteral("Redirect to an unusable Location not followed (from %1)").arg(origin.shown());
    const bool sameOrigin =
        target.part(CURLUPART_SCHEME) == origin.part(CURLUPART_SCHEME) &&
        host.compare(origin.part(CURLUPART_HOST), Qt::CaseInsensitive) == 0 &&
        target.part(CURLUPART_PORT, CURLU_DEFAULT_PORT) == origin.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!sameOrigin)
        return QStringLiteral("Redirect to another origin refused: %1 (from %2)")
            .arg(target.shown(), origin.shown());
    if (target.hasCredentials())
        return QStringLiteral("Redirect carrying credentials not followed: %1 (from %2)")
            .arg(target.shown(), origin.shown());
    return {};
}

namespace {

// One request, its steps in the order they run. Every buffer libcurl points
// at lives here until the handles are gone.
class Run
{
public:
    Run(const Settings& settings, const Request& request)
        : settings_(settings), request_(request), response_(std::make_shared<Response>())
    {}

    Outcome operator()()
    {
        ensureCurlInitialised();
        easy_.reset(curl_easy_init());
        multi_.reset(curl_multi_init());
        if (!easy_ || !multi_)
            return failed(QStringLiteral("Could not start an HTTP request"));
        if (const QString why = openDownloadTarget(); !why.isEmpty())
            return failed(why);
        setAddress();
        setHeaders();
        if (const QString why = setBody(); !why.isEmpty())
            return failed(why);
        const CURLcode result = transfer();
        const bool credentialsRefused = refusedCredentials(result);
        if (!credentialsRefused && (stop_ != Stop::None || !finished_ || result != CURLE_OK))
            return failed(failureText(result));
        long code = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
        response_->status = static_cast<int>(code);
        if (credentialsRefused) {
            response_->error = QStringLiteral("Redirect carrying credentials not followed (%1)")
                                   .arg(ParsedUrl(request_.url).shown());
        } else if (!followedByLibcurl(request_) && resendsMethodAndBody(response_->status)) {
            char* next = nullptr;
            curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_URL, &next);
            if (next)
                redirectTarget_ = QString::fromUtf8(next);
            else
                response_->error =
                    QStringLiteral("Redirect without a usable Location not followed (%1)").arg(request_.url);
        }
        return partFile_ ? publishDownload() : Outcome{response_, false};
    }

    // Where a 307 or 308 sends a request that libcurl does not follow;
    // empty for any other answer.
    const QString& redirectTarget() const { return redirectTarget_; }

    // A redirect libcurl was following that named credentials: the answer
    // is the redirect itself, which came, and not a missing one.
    bool refusedCredentials(CURLcode result) const
    {
        long redirects = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_COUNT, &redirects);
        return stop_ == Stop::None && finished_ && result == CURLE_LOGIN_DENIED &&
               credentialsRefusedOnRedirect_ && redirects > 0;
    }

private:
    enum class Stop
    {
        None,
        Stalled,      // no byte moved for longer than the time-out
        ShuttingDown, // the program began to close
    };

    // Download target: the final name is cleared first and only ever gets a
    // complete 2xx body, through publishDownload's rename.
    QString openDownloadTarget()
    {
        if (request_.saveFile.isEmpty())
            return {};
        const QFileInfo target(request_.saveFile);
        if (!Paths::ensureFolder(target.absolutePath()))
            return QStringLiteral("Could not create the folder %1").arg(target.absolutePath());
        if (target.exists() && !QFile::remove(request_.saveFile))
            return QStringLiteral("Could not replace %1").arg(request_.saveFile);
        partPath_ = request_.saveFile + QStringLiteral(".part");
        auto file = std::make_unique<QFile>(partPath_);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("Could not create %1: %2").arg(partPath_, file->errorString());
        partFile_ = std::move(file);
        response_->responseText = request_.saveFile;
        response_->responseTextSet = true;
        return {};
    }

    // The address and what may be followed from it: http and https only, on
    // redirects too; certificates and host names always verified; never a
    // proxy for this machine.
    void setAddress()
    {
        CURL* h = easy_.get();
        progress_.response = response_.get();
        progress_.file = partFile_.get();
        progress_.maxBytes = settings_.maxBodyBytes;
        progress_.easy = h;

        url_ = request_.url.toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, url_.constData());
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, followedByLibcurl(request_) ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
        // libcurl would send the credentials of a Location it follows
        // ("user:password@", even on the same host) as Basic authorization
        // the caller never gave. An address the caller gave keeps its own.
        credentialsRefusedOnRedirect_ =
            followedByLibcurl(request_) && !ParsedUrl(request_.url).hasCredentials();
        curl_easy_setopt(h, CURLOPT_DISALLOW_USERNAME_IN_URL, credentialsRefusedOnRedirect_ ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutMs));
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &progress_);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &progress_);
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
        noProxy_ = qgetenv("no_proxy");
        if (noProxy_.isEmpty())
            noProxy_ = qgetenv("NO_PROXY");
        noProxy_ += noProxy_.isEmpty() ? "localhost,127.0.0.1,::1" : ",localhost,127.0.0.1,::1";
        curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy_.constData());
    }

    void addHeader(const QByteArray& line)
    {
        curl_slist* next = curl_slist_append(headerList_.get(), line.constData());
        if (next) {
            (void)headerList_.release();
            headerList_.reset(next);
        }
    }

    // Without custom headers the defaults go out; with them, only they do.
    void setHeaders()
    {
        if (settings_.headers.isEmpty()) {
            if (request_.kind != BodyKind::Multipart)
                addHeader("Content-Type: application/json");
            addHeader("Accept: application/json");
            if (!settings_.authorization.isEmpty())
                addHeader("Authorization: " + settings_.authorization.toUtf8());
        } else {
            bool customContentType = false;
            bool customAccept = false;
            for (const auto& hdr : settings_.headers) {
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
            if (request_.kind == BodyKind::Bytes && !customContentType)
                addHeader("Content-Type:");
        }
        addHeader("Expect:");
        curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, headerList_.get());
    }

    // The verb and what it carries. Returns why it cannot be sent, or nothing.
    QString setBody()
    {
        CURL* h = easy_.get();
        if (request_.method == "HEAD") {
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        } else if (request_.kind == BodyKind::Bytes) {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request_.body.constData());
            if (request_.method != "POST")
                curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request_.method.constData());
        } else if (request_.kind == BodyKind::Multipart) {
            mime_.reset(curl_mime_init(h));
            QMimeDatabase mimeDb;
            if (!request_.multipartFile.isEmpty()) {
                curl_mimepart* main = curl_mime_addpart(mime_.get());
                curl_mime_name(main, "main");
                curl_mime_data(main, "true", CURL_ZERO_TERMINATED);
                curl_mimepart* file = curl_mime_addpart(mime_.get());
                curl_mime_name(file, "file");
                filePathBytes_ = QFile::encodeName(request_.multipartFile);
                if (curl_mime_filedata(file, filePathBytes_.constData()) != CURLE_OK)
                    return QStringLiteral("Could not read %1").arg(request_.multipartFile);
                mimeTypeBytes_ = mimeDb.mimeTypeForFile(request_.multipartFile, QMimeDatabase::MatchExtension)
                                     .name()
                                     .toUtf8();
                curl_mime_type(file, mimeTypeBytes_.constData());
            } else {
                curl_mimepart* part = curl_mime_addpart(mime_.get());
                curl_mime_name(part, "files");
                curl_mime_data(part, request_.multipartStream->constData(),
                               static_cast<size_t>(request_.multipartStream->size()));
                fileNameBytes_ = request_.multipartStreamName.toUtf8();
                curl_mime_filename(part, fileNameBytes_.constData());
                mimeTypeBytes_ =
                    mimeDb.mimeTypeForFile(request_.multipartStreamName, QMimeDatabase::MatchExtension)
                        .name()
                        .toUtf8();
                curl_mime_type(part, mimeTypeBytes_.constData());
            }
            curl_easy_setopt(h, CURLOPT_MIMEPOST, mime_.get());
        } else if (request_.method != "GET") {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request_.method.constData());
        }
        return {};
    }

    // Drives the transfer ourselves so that both stall time-outs hold to the
    // millisecond (libcurl's own low-speed check works in whole seconds) and
    // the program's shutdown is seen between two slices.
    CURLcode transfer()
    {
        CURL* h = easy_.get();
        curl_multi_add_handle(multi_.get(), h);
        using Clock = std::chrono::steady_clock;
        auto lastActivityAt = Clock::now();
        qint64 lastActivity = -1;
        int running = 1;
        const qint64 uploadSize = request_.kind == BodyKind::Bytes ? request_.body.size() : -1;
        for (;;) {
            if (TMyThread::shuttingDown()) {
                stop_ = Stop::ShuttingDown;
                break;
            }
            if (curl_multi_perform(multi_.get(), &running) != CURLM_OK || running == 0)
                break;
            curl_multi_poll(multi_.get(), nullptr, 0, kPollSliceMs, nullptr);

            curl_off_t uploaded = 0, connectTime = 0;
            curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded);
            curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectTime);
            const qint64 activity = progress_.activity + static_cast<qint64>(uploaded);
            const auto now = Clock::now();
            if (activity != lastActivity || connectTime == 0) {
                // Until connected, the connection time-out governs.
                lastActivity = activity;
                lastActivityAt = now;
                continue;
            }
            const bool sending = uploadSize > 0 && uploaded < uploadSize;
            const int limit = sending ? settings_.timeoutRequestMs : settings_.timeoutResponseMs;
            if (limit > 0 &&
                std::chrono::duration_cast<std::chrono::milliseconds>(now - lastActivityAt).count() >=
                    limit) {
                stop_ = Stop::Stalled;
                stalledMs_ = limit;
                sending_ = sending;
                break;
            }
        }
        CURLcode result = CURLE_OK;
        int pending = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &pending)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                result = msg->data.result;
                finished_ = true;
            }
        }
        curl_multi_remove_handle(multi_.get(), h);
        return result;
    }

    // Why the transfer gave no answer: our own reason for what we stopped,
    // libcurl's text for the rest.
    QString failureText(CURLcode result) const
    {
        const QString& url = request_.url;
        if (stop_ == Stop::ShuttingDown)
            return QStringLiteral("Cancelled: the program is closing (%1)").arg(url);
        if (stop_ == Stop::Stalled)
            return QStringLiteral("Time-out: nothing %1 for %2 ms (%3)")
                .arg(sending_ ? QStringLiteral("sent") : QStringLiteral("received"))
                .arg(stalledMs_)
                .arg(url);
        if (progress_.tooBig)
            return QStringLiteral("Answer larger than %1 bytes from %2").arg(settings_.maxBodyBytes).arg(url);
        if (progress_.writeFailed && partFile_)
            return QStringLiteral("Could not write %1: %2").arg(partPath_, partFile_->errorString());
        if (!finished_)
            return QStringLiteral("Request to %1 did not complete").arg(url);
        return QStringLiteral("%1 (%2)").arg(
            QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result)).trimmed(), url);
    }

    // A 2xx body takes the final name by one rename(2), which replaces
    // atomically: nothing else ever sits under that name. Any other status
    // leaves nothing behind.
    Outcome publishDownload()
    {
        partFile_->close();
        if (!response_->ok()) {
            QFile::remove(partPath_);
            // A redirect not followed keeps saying why.
            const QString nothingSaved =
                QStringLiteral("HTTP %1: nothing saved to %2").arg(response_->status).arg(request_.saveFile);
            response_->error = response_->error.isEmpty()
                                   ? nothingSaved
                                   : nothingSaved + QStringLiteral("; ") + response_->error;
            return {response_, false};
        }
        if (std::rename(QFile::encodeName(partPath_).constData(),
                        QFile::encodeName(request_.saveFile).constData()) != 0) {
            QFile::remove(partPath_);
            response_->status = 0;
            response_->error = QStringLiteral("Could not move the download to %1").arg(request_.saveFile);
            return {response_, true};
        }
        return {response_, false};
    }

    Outcome failed(const QString& why)
    {
        if (partFile_) {
            partFile_->close();
            QFile::remove(partPath_);
        }
        response_->status = 0;
        response_->headerList.clear();
        response_->reason.clear();
        response_->data.clear();
        response_->error = why;
        return {response_, true};
    }

    const Settings& settings_;
    const Request& request_;
    std::shared_ptr<Response> response_;

    std::unique_ptr<CURL, CurlEasyDeleter> easy_;
    std::unique_ptr<CURLM, CurlMultiDeleter> multi_;
    std::unique_ptr<QFile> partFile_;
    QString partPath_;
    Progress progress_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    QByteArray url_, noProxy_, fileNameBytes_, mimeTypeBytes_, filePathBytes_;
    std::unique_ptr<curl_slist, CurlSlistDeleter> headerList_;
    std::unique_ptr<curl_mime, CurlMimeDeleter> mime_;

    Stop stop_ = Stop::None;
    int stalledMs_ = 0;
    bool sending_ = false;
    bool finished_ = false;
    bool credentialsRefusedOnRedirect_ = false;
    QString redirectTarget_;
};

// A redirect we do not follow is an answer, not a missing one: it keeps its
// status (and so never reads as "no answer", which callers take as a reason
// to sign in again) and says why it went no further.
Outcome notFollowed(Outcome outcome, const QString& why)
{
    outcome.response->error = why;
    return outcome;
}

} // namespace

Outcome perform(const Settings& settings, const Request& request)
{
    // A 307 or 308 of a request libcurl does not follow goes on as the same
    // method and body, at the address it names, within the request's origin
    // and under the same bounds.
    Request hop = request;
    for (int redirects = 0;; ++redirects) {
        Run run(settings, hop);
        Outcome outcome = run();
        const QString next = run.redirectTarget();
        if (next.isEmpty())
            return outcome;
        if (const QString why = refusedWriteRedirect(hop.url, next); !why.isEmpty())
            return notFollowed(std::move(outcome), why);
        if (redirects == kMaxRedirects)
            return notFollowed(std::move(outcome), QStringLiteral("More than %1 redirects, not followed (%2)")
                                                       .arg(kMaxRedirects)
                                                       .arg(request.url));
        hop.url = next;
    }
}

} // namespace zk::http

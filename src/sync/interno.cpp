/*
 * Calls two internal service resources without a bearer token, each retried once after a
 * successful re-login. A status of 0 or 401 leads to re-login only when the client has a re-login
 * procedure; without one the answer is used as it came. ServidorDados returns the JSON as it is,
 * while ArquivoGerarUrl uploads a file in base64 and returns the published address or empty text.
 */
#include "sync/interno.h"

#include "core/base/base64.h"

#include <QFileInfo>

namespace zk::sync {

std::optional<Json> TInterno::ServidorDados()
{
    RestRequest request;
    request.resource = QStringLiteral("Interno/ServidorDados");
    request.bearer = false;
    request.timeoutMs = 100000;
    // Restarted at most once after a re-login: a service that keeps refusing
    // a fresh token gets no further requests.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ApiAnswer answer = sendBuilder(request);
        // On the first pass a re-login that leaves a token loops once more; a failing status on
        // the second pass, or a re-login without a token, ends with nothing.
        if ((answer.status == 0 || answer.status == 401) && hasReauthentication()) {
            if (attempt > 0 || runReauthentication() != Relogin::TokenReady)
                return std::nullopt;
            continue;
        }
        return answer.json;
    }
    return std::nullopt;
}

QString TInterno::ArquivoGerarUrl(const QString& filePath, const QString& bucket)
{
    try {
        QString currentBucket = bucket;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The file is checked and read again on each attempt, so a file removed between
            // attempts gives an empty address.
            const QFileInfo info(filePath);
            if (!info.isFile())
                return {};
            Json body = Json::object();
            body["aws_bucket"] = currentBucket.toStdString();
            body["file_name"] = info.fileName().toStdString();
            body["file_base64"] = zk::ArquivoParaBase64(filePath).toStdString();
            RestRequest request;
            request.verb = Verb::Post;
            request.resource = QStringLiteral("Interno/ArquivoGerarUrl");
            request.bearer = false;
            request.timeoutMs = 30000;
            request.body = std::move(body);
            const ApiAnswer answer = sendAddress(request);
            if ((answer.status == 0 || answer.status == 401) && hasReauthentication()) {
                if (attempt > 0 || runReauthentication() != Relogin::TokenReady)
                    return {};
                // The retry uploads to the temporary bucket instead of the caller's bucket.
                currentBucket = QString::fromLatin1(kBucketTemporario);
                continue;
            }
            // An address under a failure status was never published.
            return answer.isObject() && !answer.failureStatus() ? answer.text("url") : QString();
        }
    } catch (const std::exception&) {
        // a failed upload is an empty address, whatever failed
    }
    return {};
}

} // namespace zk::sync

#include "core/base/download.h"

#include "core/base/api.h"
#include "core/base/paths.h"

#include <QUrl>

namespace zk {
namespace {

constexpr int kDownloadTimeoutMs = 60000;

} // namespace

bool enderecoDownloadAceito(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

DownloadResult baixarArquivoDetalhado(const QString& url, const QString& fileName, const QString& folder,
                                      qint64 maxBytes)
{
    DownloadResult result;
    if (!enderecoDownloadAceito(url)) {
        result.error = QStringLiteral("Refused address: %1").arg(url);
        return result;
    }
    const QString target = Paths::safeChildPath(folder, fileName);
    if (target.isEmpty()) {
        result.error = QStringLiteral("Refused file name: %1").arg(fileName);
        return result;
    }
    if (!Paths::ensureFolder(folder)) {
        result.error = QStringLiteral("Cannot create folder %1").arg(folder);
        return result;
    }
    const ResponsePtr r = TApi::New(QString(), kDownloadTimeoutMs, kDownloadTimeoutMs)
                              // A custom header switches off the default ones, Authorization among them.
                              ->HeaderCustom(QStringLiteral("Accept"), QStringLiteral("*/*"))
                              ->setMaxBodyBytes(maxBytes)
                              ->DownloadFile(url, target);
    result.status = r->statusCode();
    result.ok = r->ok();
    result.path = target;
    result.error = r->errorText();
    return result;
}

bool BaixarArquivo(const QString& url, const QString& fileName, const QString& folder, qint64 maxBytes)
{
    return baixarArquivoDetalhado(url, fileName, folder, maxBytes).ok;
}

} // namespace zk

/*
 * Builds addresses by string concatenation: the environment's base plus a path, then "/api/v1" for
 * the API root. The web front is chosen by whether the environment is exactly "S".
 */
#include "sync/apiaddress.h"

#include "core/base/serviceaddress.h"

namespace zk::sync {

QString UrlBaseAmbiente(const QString& ambiente, const QString& path)
{
    return enderecoBaseServico(ambiente) + path;
}

QString ApiRoot(const QString& ambiente)
{
    return UrlBaseAmbiente(ambiente, QString()) + QStringLiteral("/api/v1");
}

QString FrontUrl(const QString& ambiente)
{
    return ambiente == QLatin1String("S") ? QStringLiteral("https://sandbox-app.zelkoria.com.br")
                                          : QStringLiteral("https://app.zelkoria.com.br");
}

} // namespace zk::sync

/*
 * Picks the service's base address. A non-empty override from the environment wins when
 * enderecoServicoAceito accepts it; that check allows https to any host and plain http only to
 * loopback. Otherwise a fixed https host, sandbox or production, is chosen by ambiente.
 */
#include "core/base/serviceaddress.h"

#include "core/base/errorsink.h"

#include <QUrl>
#include <arpa/inet.h>

namespace zk {
namespace {

const char kProductionHost[] = "https://api.zelkoria.com.br";
const char kSandboxHost[] = "https://sandbox-api.zelkoria.com.br";

} // namespace

bool enderecoServicoAceito(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

QString enderecoBaseServico(const QString& ambiente)
{
    QString fromEnv = qEnvironmentVariable("ZELKORIA_API_URL").trimmed();
    if (!fromEnv.isEmpty()) {
        while (fromEnv.endsWith(QLatin1Char('/')))
            fromEnv.chop(1);
        if (enderecoServicoAceito(fromEnv))
            return fromEnv;
        RegistrarExcecao(QStringLiteral("ZELKORIA_API_URL ignored: only https, or http to this machine"),
                         QStringLiteral("Configuracao"), QStringLiteral("enderecoBaseServico"));
    }
    return QString::fromLatin1(ambiente == QLatin1String("S") ? kSandboxHost : kProductionHost);
}

} // namespace zk

#include "core/base/device.h"

#include "core/base/clock.h"
#include "core/base/paths.h"
#include "core/base/textfile.h"
#include "version.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>
#include <climits>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <random>
#include <sys/statvfs.h>

namespace zk {
namespace {

const char kTokenFile[] = "deviceToken.txt";

struct Adapter
{
    QString name;
    QByteArray address;
    bool physical = false;
};

} // namespace

QString ObterModeloDispositivo()
{
    return {};
}

QString ObterSistemaOperacional()
{
    return QStringLiteral("LINUX");
}

QString ObterVersaoSistemaOperacional()
{
    QString version = QSysInfo::productVersion();
    if (version.isEmpty() || version == QLatin1String("unknown"))
        version = QSysInfo::kernelVersion();
    const QString major = version.section(QLatin1Char('.'), 0, 0);
    return major.isEmpty() ? QStringLiteral("0") : major;
}

QString ObterNomeDispositivo()
{
    const QString fromEnv = qEnvironmentVariable("COMPUTERNAME").trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString host = QSysInfo::machineHostName().trimmed();
    if (!host.isEmpty())
        return host;
    return ObterModeloDispositivo() + QLatin1Char(' ') + ObterVersaoSistemaOperacional();
}

int versaoParaInteiro(const QString& version)
{
    QString digits;
    for (const QChar c : version) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty())
        return -1;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok);
    return ok && v <= INT_MAX ? static_cast<int>(v) : -1;
}

QString versaoAplicativoTexto()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ZK_VERSION_MAJOR)
        .arg(ZK_VERSION_MINOR)
        .arg(ZK_VERSION_PATCH)
        .arg(ZK_VERSION_BUILD);
}

int ObterVersaoAplicativo()
{
    return versaoParaInteiro(versaoAplicativoTexto());
}

QString textoVersao(int numero)
{
    return QStringLiteral("Versão (%1)").arg(numero);
}

QString textoVersaoAplicativo()
{
    return textoVersao(ObterVersaoAplicativo());
}

QString formatarEnderecoHardware(const QByteArray& bytes)
{
    QStringList pairs;
    for (const char b : bytes)
        pairs << QStringLiteral("%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char('-'));
}

QString formatarSerialVolume(std::uint32_t serial)
{
    if (serial == 0)
        return {};
    const QString hex = QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
    return hex.left(4) + QLatin1Char('-') + hex.mid(4);
}

QString ObterIdentificadorHardware()
{
    // Adapters in index order; the last one with a real address wins, and an
    // adapter backed by a device beats a virtual one (bridges, containers).
    std::map<unsigned, Adapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* it = list; it; it = it->ifa_next) {
            if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK))
                continue;
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            if (ll->sll_halen == 0)
                continue;
            QByteArray address(reinterpret_cast<const char*>(ll->sll_addr), ll->sll_halen);
            if (address.count('\0') == address.size())
                continue;
            Adapter a;
            a.name = QString::fromLocal8Bit(it->ifa_name);
            a.address = address;
            a.physical = QFileInfo::exists(QStringLiteral("/sys/class/net/%1/device").arg(a.name));
            adapters[static_cast<unsigned>(ll->sll_ifindex)] = a;
        }
        freeifaddrs(list);
    }
    QString physical, any;
    for (const auto& [index, a] : adapters) {
        (void)index;
        any = formatarEnderecoHardware(a.address);
        if (a.physical)
            physical = any;
    }
    if (!physical.isEmpty())
        return physical;
    if (!any.isEmpty())
        return any;

    struct statvfs info
    {
    };
    if (statvfs(QFile::encodeName(ObterCaminhoSistema()).constData(), &info) == 0)
        return formatarSerialVolume(static_cast<std::uint32_t>(info.f_fsid & 0xFFFFFFFFu));
    return {};
}

QString obterTokenDispositivoEm(const QString& folder, const std::function<QString()>& hardwareId,
                                const QString& seed)
{
    // One lock for the whole read-or-create, so concurrent first calls agree.
    static QMutex mutex;
    QMutexLocker lock(&mutex);

    const QString path = Paths::safeChildPath(folder, QString::fromLatin1(kTokenFile));
    QString token = LerArquivoTexto(path);
    token.remove(QStringLiteral("\r\n"));
    token = token.toUpper();
    // A blank file would make the token empty for good: treat it as missing.
    if (!token.trimmed().isEmpty())
        return token;

    token = hardwareId ? hardwareId() : QString();
    token = token.trimmed();
    if (token.isEmpty()) {
        std::random_device rd;
        const QDateTime now = Clock::now();
        const QString seedText = ObterSistemaOperacional() + QLatin1Char('_') +
                                 ObterVersaoSistemaOperacional() + QLatin1Char('_') +
                                 now.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('_') + seed +
                                 QLatin1Char('_') + now.toString(QStringLiteral("HHmmss")) +
                                 QLatin1Char('_') + QString::number(rd() % 100);
        token = QString::fromLatin1(
                    QCryptographicHash::hash(seedText.toUtf8(), QCryptographicHash::Sha256).toHex())
                    .toUpper();
    }
    GravarArquivoTexto(path, token);
    return token;
}

QString ObterTokenDispositivo(const QString& seed)
{
    return obterTokenDispositivoEm(ObterCaminhoSistema(), ObterIdentificadorHardware, seed);
}

} // namespace zk

/*
 * Runs a private cupsd for printing tests, with its configuration, spool, logs and socket all in a
 * temporary folder, and points libcups at it through CUPS_SERVER. The constructor writes the
 * configuration and a shell backend, starts the daemon, waits for its socket and creates the
 * ZK_PDF queue. The backend drops each job as job-<id>.pdf and job-<id>.title in a folder the
 * readers list. The administration methods run the standard CUPS command-line tools against the
 * same socket. The destructor restores CUPS_SERVER and stops the daemon.
 */
#include "cups_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cups/cups.h>
#include <stdexcept>

namespace zk::test {
namespace {

// Every failure, whether of setup or of a later command, goes through here and throws, so a test
// cannot go on with a partial print system.
[[noreturn]] void falhar(const QString& motivo)
{
    throw std::runtime_error(("Sistema de impressão de teste indisponível: " + motivo).toStdString());
}

// A short write counts as a failure. Permissions are set after closing, and only when some are
// given.
void escrever(const QString& path, const QByteArray& bytes, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        falhar(QStringLiteral("não foi possível escrever %1").arg(path));
    f.close();
    if (perms)
        f.setPermissions(perms);
}

// Fails on timeout, crash or nonzero exit, with the command line and its stderr. On success
// returns stdout, which trabalhosAceitos counts line by line.
QString rodar(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(kEventWaitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        falhar(QStringLiteral("%1 %2 falhou: %3")
                   .arg(program, args.join(' '), QString::fromLocal8Bit(p.readAllStandardError())));
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The backend: with no arguments it describes itself; otherwise the job's
// document goes, whole, to job-<id>.pdf in the folder of the device address.
const char* const kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct zkpdf "Unknown" "ZK PDF files"'; exit 0; fi
dir="${DEVICE_URI#zkpdf:}"
out="$dir/job-$1"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
printf '%s' "$3" > "$out.title"
chmod 0644 "$out.part" "$out.title"
mv "$out.part" "$out.pdf"
)";

} // namespace

PrivateCups::PrivateCups()
{
    // lpadmin's path is kept because the queues are created with it, both here and in
    // criarFilaPadrao.
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/usr/bin"});
    lpadmin_ = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/usr/bin"});
    if (cupsd.isEmpty() || lpadmin_.isEmpty())
        falhar(
            QStringLiteral("cupsd ou lpadmin não instalados (scripts/install-deps.sh instala cups-daemon e "
                           "cups-client)."));
    if (!dir_.isValid())
        falhar(QStringLiteral("pasta temporária"));
    const QString d = dir_.path();
    for (const char* sub :
         {"conf", "spool", "cache", "log", "run", "tmp", "out", "out-padrao", "bin/backend"})
        QDir().mkpath(d + '/' + QLatin1String(sub));
    // The system's filter, daemon and driver folders are linked into the private ServerBin, while
    // bin/backend is a real folder holding only zkpdf. A subfolder missing on this machine is
    // simply not linked.
    for (const char* sub : {"filter", "daemon", "notifier", "monitor", "cgi-bin", "driver"}) {
        const QString system = QStringLiteral("/usr/lib/cups/") + QLatin1String(sub);
        if (QFileInfo::exists(system))
            QFile::link(system, d + QStringLiteral("/bin/") + QLatin1String(sub));
    }
    escrever(d + QStringLiteral("/bin/backend/zkpdf"), kBackend,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = d + QStringLiteral("/run/cups.sock");
    // cupsd listens only on the socket file, allows every request and applies no authentication.
    escrever(d + QStringLiteral("/conf/cupsd.conf"),
             QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                 .arg(socket)
                 .toUtf8());
    escrever(
        d + QStringLiteral("/conf/cups-files.conf"),
        QStringLiteral("ServerRoot %1/conf\nServerBin %1/bin\nDataDir /usr/share/cups\nCacheDir %1/cache\n"
                       "StateDir %1/run\nRequestRoot %1/spool\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                       "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nSandboxing Relaxed\n")
            .arg(d)
            .toUtf8());

    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so QProcess owns it and the destructor can stop it.
    cupsd_->start(cupsd, {"-f", "-c", d + "/conf/cupsd.conf", "-s", d + "/conf/cups-files.conf"});
    if (!cupsd_->waitForStarted(kEventWaitMs))
        falhar(QStringLiteral("cupsd não iniciou: ") + cupsd_->errorString());
    QElapsedTimer t;
    t.start();
    // The socket file appears only once cupsd is ready. This polls every 20 ms and fails with
    // cupsd's output and error log if the process dies or kEventWaitMs passes.
    while (!QFileInfo::exists(socket)) {
        if (cupsd_->state() != QProcess::Running || t.elapsed() > kEventWaitMs) {
            QFile log(d + QStringLiteral("/log/error_log"));
            log.open(QIODevice::ReadOnly);
            falhar(QStringLiteral("cupsd não abriu %1: %2 %3")
                       .arg(socket, QString::fromLocal8Bit(cupsd_->readAll()),
                            QString::fromLocal8Bit(log.readAll())));
        }
        QThread::msleep(20);
    }
    // The earlier CUPS_SERVER, or its absence, is saved so the destructor can restore it.
    hadPrevious_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    previous_ = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    // libcups keeps the server it first read, per thread: this thread may
    // have read the print system of an earlier test.
    cupsSetServer(nullptr);
    // -E enables the queue and makes it accept jobs. -m raw passes the job unchanged to zkpdf,
    // whose address names the out folder.
    rodar(lpadmin_, {"-p", QLatin1String(kFila), "-E", "-v", "zkpdf:" + d + "/out", "-m", "raw"});
}

void PrivateCups::criarFilaPadrao()
{
    // A job sent to the system default lands in out-padrao, so it can be told apart from jobs sent
    // to kFila.
    rodar(lpadmin_, {"-p", QLatin1String(kFilaPadrao), "-E", "-v", "zkpdf:" + dir_.path() + "/out-padrao",
                     "-m", "raw"});
    rodar(lpadmin_, {"-d", QLatin1String(kFilaPadrao)});
}

// Each call looks the tool up again and fails with a message naming it when it is not installed.
void PrivateCups::administrar(const char* programa, const QStringList& args) const
{
    const QString caminho =
        QStandardPaths::findExecutable(QLatin1String(programa), {"/usr/sbin", "/usr/bin"});
    if (caminho.isEmpty())
        falhar(QStringLiteral("%1 não instalado (scripts/install-deps.sh instala cups-client).")
                   .arg(QLatin1String(programa)));
    rodar(caminho, args);
}

void PrivateCups::recusarTrabalhos()
{
    administrar("cupsreject", {QLatin1String(kFila)});
}

void PrivateCups::aceitarTrabalhos()
{
    administrar("cupsaccept", {QLatin1String(kFila)});
}

void PrivateCups::parar()
{
    administrar("cupsdisable", {QLatin1String(kFila)});
}

void PrivateCups::iniciar()
{
    administrar("cupsenable", {QLatin1String(kFila)});
}

void PrivateCups::remover()
{
    administrar("lpadmin", {QStringLiteral("-x"), QLatin1String(kFila)});
}

// CUPS_SERVER is restored and libcups reset before the daemon stops. cupsd gets 10 s after
// terminate before it is killed, then up to 5 s more to exit.
PrivateCups::~PrivateCups()
{
    if (hadPrevious_)
        qputenv("CUPS_SERVER", previous_);
    else
        qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    if (cupsd_ && cupsd_->state() == QProcess::Running) {
        cupsd_->terminate();
        if (!cupsd_->waitForFinished(10000))
            cupsd_->kill();
        cupsd_->waitForFinished(5000);
    }
}

QStringList PrivateCups::trabalhos() const
{
    return trabalhosEm(QStringLiteral("out"));
}

QStringList PrivateCups::trabalhosNaPadrao() const
{
    return trabalhosEm(QStringLiteral("out-padrao"));
}

int PrivateCups::trabalhosAceitos() const
{
    const QString lpstat =
        QStandardPaths::findExecutable(QStringLiteral("lpstat"), {"/usr/bin", "/usr/sbin"});
    if (lpstat.isEmpty())
        falhar(QStringLiteral("lpstat não instalado (scripts/install-deps.sh instala cups-client)."));
    // Finished jobs stay in the job history, so "all" counts them too.
    return static_cast<int>(rodar(lpstat, {"-W", "all", "-o"}).split('\n', Qt::SkipEmptyParts).size());
}

// Sorts by job number, not by name: for "job-12.pdf", mid(4) is "12.pdf" and the part before '.'
// is 12, so job-9 comes before job-12. Full paths are returned.
QStringList PrivateCups::trabalhosEm(const QString& pasta) const
{
    QDir out(dir_.path() + QLatin1Char('/') + pasta);
    QStringList files = out.entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.mid(4).section('.', 0, 0).toInt() < b.mid(4).section('.', 0, 0).toInt();
    });
    for (QString& f : files)
        f = out.filePath(f);
    return files;
}

// Polls every 50 ms. Only finished .pdf files count, not jobs still in transit.
bool PrivateCups::aguardarTrabalhos(int n, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (trabalhos().size() < n) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Reads the title file next to the job's PDF. Returns an empty string when that file cannot be
// opened.
QString PrivateCups::titulo(const QString& pdf) const
{
    QFile f(QString(pdf).replace(QStringLiteral(".pdf"), QStringLiteral(".title")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace zk::test

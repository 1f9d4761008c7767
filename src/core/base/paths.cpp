/*
 * Works out the data root once, caches it under a mutex, then builds paths below it and creates
 * missing folders. The root is the environment variable when set, else the program folder when a
 * temporary file can be created there, else a folder under the XDG data location or
 * ~/.local/share. Roots are cleaned and end in "/", so joining is plain concatenation.
 */
#include "core/base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <sys/stat.h>

namespace zk {
namespace {

QMutex& rootMutex()
{
    static QMutex m;
    return m;
}

QString& cachedRoot()
{
    static QString root;
    return root;
}

// cleanPath drops a trailing "/" except on "/" itself, so "/a//b/" becomes "/a/b/" and "/" stays
// "/".
QString withSlash(QString p)
{
    p = QDir::cleanPath(p);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

bool folderIsWritable(const QString& folder)
{
    // The temporary file is removed when probe goes out of scope, so the check leaves nothing
    // behind.
    QTemporaryFile probe(folder + QStringLiteral("/.zk-write-probe-XXXXXX"));
    return probe.open();
}

QString resolveRoot()
{
    const QString fromEnv = qEnvironmentVariable("ZELKORIA_DATA_DIR");
    if (!fromEnv.isEmpty()) {
        Paths::ensureFolder(fromEnv);
        // A relative value is made absolute against the current working folder.
        return withSlash(QFileInfo(fromEnv).absoluteFilePath());
    }
    QString programFolder;
    if (QCoreApplication::instance())
        programFolder = QCoreApplication::applicationDirPath();
    if (!programFolder.isEmpty() && folderIsWritable(programFolder))
        return withSlash(programFolder);
    QString xdg = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = xdg + QStringLiteral("/ZelkoriaImpressao");
    Paths::ensureFolder(folder);
    return withSlash(folder);
}

} // namespace

QString Paths::dataRoot()
{
    // The lock is held through resolveRoot, so threads that call first together resolve the root
    // only once.
    QMutexLocker lock(&rootMutex());
    if (cachedRoot().isEmpty())
        cachedRoot() = resolveRoot();
    return cachedRoot();
}

void Paths::setDataRoot(const QString& root)
{
    QMutexLocker lock(&rootMutex());
    cachedRoot() = root.isEmpty() ? QString() : withSlash(root);
}

QString Paths::join(const QString& relative)
{
    return dataRoot() + relative;
}

QString Paths::safeChildPath(const QString& folder, const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return {};
    }
    QString base = folder;
    // Drops trailing slashes but keeps a lone "/": "/data//" with "a.txt" gives "/data/a.txt".
    while (base.endsWith(QLatin1Char('/')) && base.size() > 1)
        base.chop(1);
    return base + QLatin1Char('/') + name;
}

bool Paths::ensureFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString target = QFileInfo(folder).absoluteFilePath();
    if (QFileInfo(target).isDir())
        return true;
    // The missing folders, outermost first.
    QStringList missing;
    // Climbs from target through its parents until one exists; /a/b/c with only /a present gives
    // [/a/b, /a/b/c].
    for (QString p = target; !p.isEmpty() && !QFileInfo::exists(p); p = QFileInfo(p).absolutePath()) {
        missing.prepend(p);
        // At the filesystem root absolutePath returns the same path, which ends the climb.
        if (QFileInfo(p).absolutePath() == p)
            break;
    }
    for (const QString& p : missing) {
        const QByteArray name = QFile::encodeName(p);
        // EEXIST is accepted because another thread or process may create the folder between the
        // check and mkdir.
        if (::mkdir(name.constData(), 0700) == 0)
            ::chmod(name.constData(), 0700); // the umask may have taken bits away
        else if (errno != EEXIST)
            return false;
    }
    // Checked again because a name that exists as a file also makes mkdir fail with EEXIST.
    return QFileInfo(target).isDir();
}

QString ObterCaminhoSistema()
{
    return Paths::dataRoot();
}

} // namespace zk

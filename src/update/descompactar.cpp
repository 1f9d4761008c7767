/*
 * Extracts only the expected files from a zip package in two passes. The first pass looks at every
 * entry and refuses the whole archive for a suspect name or file type, too many entries, a
 * repeated expected name, or declared sizes above the cap. It also records the index of each
 * expected entry. The second pass streams each recorded entry into a new file, counting the bytes
 * actually read against the same cap. RAII wrappers release the archive, the entries and the
 * descriptor on every early return.
 */
#include "update/descompactar.h"

#include <QSet>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace zk::update {
namespace {

struct ZipClose
{
    // zip_discard frees the archive without writing anything back to the package, which is opened
    // read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose
{
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Zip = std::unique_ptr<zip_t, ZipClose>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

class Fd
{
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Setting fd_ to -1 keeps the destructor from closing the descriptor a second time. The return
    // value lets extrair report a failing close as a write error.
    bool close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

// Why an entry's name may not be used, or empty.
QString nomeSuspeito(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("an entry without a name");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("an absolute name");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("a backslash");
    // For example, "C:x" is refused; "ab:c" is not, since only the second character is checked.
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return QStringLiteral("a drive prefix");
    for (const QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127)
            return QStringLiteral("a control character");
    // Only whole steps are compared: "a/../b" is refused, while "a..b" passes.
    for (const QString& step : name.split(QLatin1Char('/')))
        if (step == QLatin1String(".."))
            return QStringLiteral("a \"..\" step");
    return {};
}

// Why the entry's file type is refused (links, devices), or empty.
QString tipoSuspeito(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return QStringLiteral("unreadable attributes");
    // Only entries made on Unix carry a file mode, in the high 16 bits of the attributes. Entries
    // from other systems are taken as plain files.
    if (opsys != ZIP_OPSYS_UNIX)
        return {};
    // For example, attributes 0xA1FF0000 give type 0xA000, which is S_IFLNK, so the entry is
    // refused as a link. A type of 0 means no mode was stored.
    const mode_t type = (attributes >> 16) & S_IFMT;
    if (type == 0 || type == S_IFREG || type == S_IFDIR)
        return {};
    return type == S_IFLNK ? QStringLiteral("a symbolic link") : QStringLiteral("a device or special file");
}

ResultadoZip falha(const QString& motivo)
{
    return {false, motivo};
}

ResultadoZip extrair(zip_t* z, zip_uint64_t index, const QString& destino, qint64 limite, qint64& total)
{
    ZipFile entry(zip_fopen_index(z, index, 0));
    if (!entry)
        return falha(QStringLiteral("cannot open the entry: %1").arg(QString::fromUtf8(zip_strerror(z))));
    // O_EXCL and O_NOFOLLOW make the open fail when destino already exists or is a link, so
    // nothing is written through an existing file. Mode 0600 leaves the file readable by its owner
    // only.
    Fd fd(::open(destino.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 0600));
    if (fd.get() < 0)
        return falha(QStringLiteral("cannot create %1").arg(destino));
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0)
            return falha(
                QStringLiteral("damaged entry: %1").arg(QString::fromUtf8(zip_file_strerror(entry.get()))));
        if (n == 0)
            break;
        // total is passed by reference and shared across entries, so the cap applies to all files
        // together. It grows with the bytes really read, not the sizes the archive declares.
        total += n;
        if (total > limite)
            return falha(QStringLiteral("more than %1 bytes once extracted").arg(limite));
        // write may store fewer bytes than asked, so the loop resumes from the first unwritten
        // byte.
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd.get(), buffer + done, static_cast<size_t>(n - done));
            if (w <= 0)
                return falha(QStringLiteral("cannot write %1").arg(destino));
            done += w;
        }
    }
    // fsync puts the data on disk before the caller moves the file. A failing close also fails the
    // extraction.
    if (::fsync(fd.get()) != 0 || !fd.close())
        return falha(QStringLiteral("cannot write %1").arg(destino));
    return {true, {}};
}

} // namespace

ResultadoZip descompactarPacote(const QString& zipPath, const QString& pasta, const QStringList& esperados,
                                const LimitesZip& limites)
{
    int error = 0;
    Zip z(zip_open(zipPath.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return falha(QStringLiteral("cannot open the package: %1").arg(why));
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    // A negative count is libzip's error value and is refused like an excess.
    if (count < 0 || count > limites.maxEntradas)
        return falha(QStringLiteral("%1 entries, more than %2").arg(count).arg(limites.maxEntradas));

    // First every entry is judged; nothing is written from a suspect archive.
    std::map<QString, zip_uint64_t> encontrados;
    qint64 declarado = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return falha(QStringLiteral("unreadable entry %1").arg(i));
        const QString name = QString::fromUtf8(st.name);
        if (QString why = nomeSuspeito(name); !why.isEmpty())
            return falha(QStringLiteral("entry \"%1\": %2").arg(name.left(100), why));
        if (QString why = tipoSuspeito(z.get(), i); !why.isEmpty())
            return falha(QStringLiteral("entry \"%1\": %2").arg(name.left(100), why));
        // Unexpected entries are still judged for name and type, but they are neither counted nor
        // extracted.
        if (!esperados.contains(name))
            continue;
        if (encontrados.count(name))
            return falha(QStringLiteral("entry \"%1\" appears twice").arg(name));
        // Only sizes libzip marks as valid are summed. Missing ones are caught later by the
        // running total in extrair.
        if (st.valid & ZIP_STAT_SIZE)
            declarado += static_cast<qint64>(st.size);
        if (declarado > limites.maxBytes)
            return falha(QStringLiteral("more than %1 bytes once extracted").arg(limites.maxBytes));
        encontrados[name] = i;
    }
    for (const QString& name : esperados)
        if (!encontrados.count(name))
            return falha(QStringLiteral("the package lacks \"%1\"").arg(name));

    qint64 total = 0;
    // The map yields entries in name order. The first failing entry ends the loop with its own
    // reason.
    for (const auto& [name, index] : encontrados) {
        const ResultadoZip r =
            extrair(z.get(), index, pasta + QLatin1Char('/') + name, limites.maxBytes, total);
        if (!r.ok)
            return r;
    }
    return {true, {}};
}

bool DescompactarArquivo(const QString& zip, const QString& pasta, const QStringList& esperados,
                         const LimitesZip& limites)
{
    return descompactarPacote(zip, pasta, esperados, limites).ok;
}

} // namespace zk::update

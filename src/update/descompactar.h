#pragma once
// Extracting an update package safely.
//
// Only the expected files are taken out, each a plain name at the top of the
// archive, into a folder the caller has just made. The archive is refused
// whole when any entry is suspect: an absolute name, a ".." step, a
// backslash or a drive prefix, a control character, a symbolic link or a
// device, too many entries, or more bytes than the cap (counted while
// reading too, so a size the archive lies about stops at the cap). Files are
// created new (never through an existing file or link) and readable by their
// owner only; the caller sets the modes it wants. A missing expected file or
// a damaged entry (checksum) fails the extraction.
#include <QString>
#include <QStringList>

namespace zk::update {

struct LimitesZip
{
    int maxEntradas = 64;
    qint64 maxBytes = 512LL * 1024 * 1024; // all expected files together
};

struct ResultadoZip
{
    bool ok = false;
    QString motivo;
};

ResultadoZip descompactarPacote(const QString& zip, const QString& pasta, const QStringList& esperados,
                                const LimitesZip& limites = {});

// True when every expected file was extracted into pasta.
bool DescompactarArquivo(const QString& zip, const QString& pasta, const QStringList& esperados,
                         const LimitesZip& limites = {});

} // namespace zk::update

/*
 * Reads and writes whole text files. Reading goes through decodeText, which tries a byte-order
 * mark first, then strict UTF-8, then a hand-built Windows-1252 mapping. Both writers go through
 * writeFileAtomically, which stages the bytes in a QSaveFile and replaces the target only on
 * commit.
 */
#include "core/base/textfile.h"

#include "core/base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <stdexcept>

namespace zk {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned
// bytes there map to the C1 control of the same value, as the platform does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes outside 0x80..0x9F equal their Latin-1 code point, so QChar(b) is enough for them;
        // only that range needs the table, indexed from 0x80.
        out += (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

bool decodeUtf8Strict(const QByteArray& bytes, QString& out)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder.decode(bytes);
    // Any invalid sequence sets the error flag, which sends the caller to the single-byte fallback
    // instead of keeping replacement characters.
    return !decoder.hasError();
}

} // namespace

QString decodeText(const QByteArray& bytes)
{
    // The marks are tested before the strict UTF-8 attempt. After a UTF-8 mark the rest is decoded
    // leniently, with no fallback.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(bytes.mid(2));
    }
    QString text;
    if (decodeUtf8Strict(bytes, text))
        return text;
    return fromWindows1252(bytes);
}

QString LerArquivoTexto(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty, the same as an empty file; only a file that exists but will
    // not open throws.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return decodeText(file.readAll());
}

namespace {

void writeFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!Paths::ensureFolder(folder))
        throw std::runtime_error(QStringLiteral("Cannot create folder %1").arg(folder).toStdString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    // Set on the temporary file, so the rename never shows a readable copy.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(
            QStringLiteral("Cannot restrict %1: %2").arg(path, file.errorString()).toStdString());
    // A short write or a failed commit throws before the rename, so the previous file stays as it
    // was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

void GravarArquivoTexto(const QString& path, const QString& text)
{
    writeFileAtomically(path, text.toUtf8(), false);
}

void GravarArquivoPrivado(const QString& path, const QByteArray& bytes)
{
    writeFileAtomically(path, bytes, true);
}

} // namespace zk

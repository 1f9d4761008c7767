/*
 * Base64 encoding of bytes, text and files, all through StreamParaBase64, which cuts Qt's one-line
 * output into CR LF separated lines. Decoding drops white space first.
 */
#include "core/base/base64.h"

#include <QFile>
#include <stdexcept>

namespace zk {
namespace {

constexpr int kLineLength = 76;

} // namespace

QString StreamParaBase64(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // 200 encoded characters make lines of 76, 76 and 48 with two breaks, and 200 / 76 * 2
    // reserves exactly those 4 bytes.
    out.reserve(encoded.size() + encoded.size() / kLineLength * 2);
    for (qsizetype i = 0; i < encoded.size(); i += kLineLength) {
        if (i > 0)
            out += "\r\n";
        out += encoded.mid(i, kLineLength);
    }
    return QString::fromLatin1(out);
}

QString ArquivoParaBase64(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return StreamParaBase64(file.readAll());
}

QString TextoParaBase64(const QString& text)
{
    return StreamParaBase64(text.toUtf8());
}

QString Base64ParaTexto(const QString& base64)
{
    QByteArray compact;
    compact.reserve(base64.size());
    for (const QChar c : base64) {
        // White space, including the CR LF breaks the encoder adds, is dropped before decoding;
        // characters above 127 become '?'.
        if (!c.isSpace())
            compact += static_cast<char>(c.unicode() < 128 ? c.unicode() : '?');
    }
    return QString::fromUtf8(QByteArray::fromBase64(compact));
}

} // namespace zk

/*
 * Decodes an embedded picture for printing, either as an SVG kept as its bytes or as a decoded
 * image. Each refusal returns an empty DecodedPicture and a note naming the object. An SVG must
 * pass three checks in order: no links or entities, the complexity bound, and a valid parse.
 */
#include "report/picture.h"

#include "report/svgbounds.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace zk::report {

DecodedPicture decodePicture(const PictureData& data, const QString& objectName, Diagnostics& diagnostics)
{
    DecodedPicture out;
    if (data.format == PictureData::Format::Svg) {
        // An SVG may point at other files or addresses; such a picture is not
        // drawn at all rather than drawn with a link followed.
        static const QRegularExpression link(QStringLiteral(R"((?:xlink:)?href\s*=\s*["']\s*(?!#|data:))"),
                                             QRegularExpression::CaseInsensitiveOption);
        // The pattern matches an href whose value starts with anything but '#' or 'data:'.
        if (link.match(QString::fromUtf8(data.bytes)).hasMatch() || data.bytes.contains("<!ENTITY") ||
            data.bytes.contains("<!entity")) {
            diagnostics.note(QStringLiteral("Imagem SVG com link ignorada: %1").arg(objectName));
            return out;
        }
        if (!svgWithinBounds(data.bytes)) {
            diagnostics.note(QStringLiteral("Imagem SVG complexa demais ignorada: %1").arg(objectName));
            return out;
        }
        // This renderer only checks the parse; the bytes themselves are kept and shared by every
        // item that draws them.
        QSvgRenderer check(data.bytes);
        if (!check.isValid()) {
            diagnostics.note(QStringLiteral("Imagem SVG inválida ignorada: %1").arg(objectName));
            return out;
        }
        out.svg = std::make_shared<const QByteArray>(data.bytes);
        return out;
    }
    QBuffer buffer;
    buffer.setData(data.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header alone, so an image of 8000 x 6000 pixels (48 million) is
    // refused before any pixel is decoded.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels) {
        diagnostics.note(QStringLiteral("Imagem grande demais ignorada: %1").arg(objectName));
        return out;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        diagnostics.note(
            QStringLiteral("Imagem ilegível ignorada: %1 (%2)").arg(objectName, reader.errorString()));
        return out;
    }
    out.image = std::make_shared<const QImage>(std::move(image));
    return out;
}

} // namespace zk::report

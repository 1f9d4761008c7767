/*
 * Turns a report object's settings into drawing primitives and text measurements. It covers text
 * flags from alignment, fills and framed sides, text height and width in mm from font metrics, a
 * small set of allowed HTML tags, and barcodes, with a drawn fallback when a barcode cannot be
 * made. Every primitive is appended to a vector that the caller owns.
 */
#include "report/objectprimitives.h"

#include "report/barcode.h"

#include <QFontMetricsF>

namespace zk::report {

int textFlags(const ReportObject& o)
{
    int flags = static_cast<int>(o.alignment);
    // Justify replaces only the horizontal alignment bits; the vertical ones stay.
    if (o.justify)
        flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignJustify;
    if (o.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

void addFrameAndFill(const ReportObject& o, const QRectF& rect, std::vector<Primitive>& out)
{
    // The fill is added first, so frame lines drawn later lie over it.
    if (o.fill.isValid()) {
        ShapeItem fill;
        fill.rect = rect;
        fill.fill = o.fill;
        out.emplace_back(fill);
    }
    // Without sides or with zero width no frame is drawn, though the fill still is.
    if (o.frame.sides == 0 || o.frame.widthMm <= 0)
        return;
    auto side = [&](int bit, QPointF a, QPointF b) {
        if (o.frame.sides & bit)
            out.emplace_back(LineItem{QLineF(a, b), o.frame.widthMm, o.frame.color});
    };
    side(TemplateFrame::Left, rect.topLeft(), rect.bottomLeft());
    side(TemplateFrame::Right, rect.topRight(), rect.bottomRight());
    side(TemplateFrame::Top, rect.topLeft(), rect.topRight());
    side(TemplateFrame::Bottom, rect.bottomLeft(), rect.bottomRight());
}

double textHeightMm(const QFont& font, const QString& text, double widthMm, int flags)
{
    QFontMetricsF fm(font);
    // The box is at least 1 unit wide and effectively unbounded in height, and vertical alignment
    // is dropped so measuring starts at the top. Empty text is measured as one space, so an empty
    // object keeps one line of height.
    const QRectF r =
        fm.boundingRect(QRectF(0, 0, std::max(1.0, widthMm * kUnitsPerMm), 1e9),
                        flags & ~Qt::AlignVertical_Mask, text.isEmpty() ? QStringLiteral(" ") : text);
    return r.height() / kUnitsPerMm;
}

double textWidthMm(const QFont& font, const QString& text)
{
    QFontMetricsF fm(font);
    double w = 0;
    // The width is that of the widest line.
    for (const auto& line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w / kUnitsPerMm;
}

QString htmlLite(const QString& text)
{
    // Everything is escaped first, then only the listed tags, written exactly without attributes,
    // are turned back, ignoring case. So "<b>" becomes bold, while "<b class=x>" stays as visible
    // text.
    QString escaped = text.toHtmlEscaped();
    for (const char* tag : {"b", "i", "u", "s", "sub", "sup"}) {
        escaped.replace(QStringLiteral("&lt;%1&gt;").arg(QLatin1String(tag)),
                        QStringLiteral("<%1>").arg(QLatin1String(tag)), Qt::CaseInsensitive);
        escaped.replace(QStringLiteral("&lt;/%1&gt;").arg(QLatin1String(tag)),
                        QStringLiteral("</%1>").arg(QLatin1String(tag)), Qt::CaseInsensitive);
    }
    escaped.replace(QStringLiteral("&lt;br&gt;"), QStringLiteral("<br>"), Qt::CaseInsensitive);
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped;
}

void addBarcode(const ReportObject& o, const QString& value, const QFont& font, std::vector<Primitive>& out,
                Diagnostics& diagnostics)
{
    const QRectF rect = o.geometry.normalized();
    // A symbology of 0 means the type is unsupported, and takes the same fallback as a failed
    // barcode.
    const int symbology = zintSymbology(o.barType);
    BarcodeItem item;
    item.rect = rect;
    item.font = font;
    item.color = o.font.color;
    item.rotation = o.rotation;
    try {
        if (symbology == 0)
            throw std::runtime_error("tipo não suportado");
        item.shape = makeBarcode(symbology, value, o.showText, o.calcCheckSum);
        out.emplace_back(std::move(item));
    } catch (const std::exception& e) {
        diagnostics.note(QStringLiteral("Código de barras %1 (%2): %3")
                             .arg(o.name, o.barType, QString::fromUtf8(e.what())));
        ShapeItem box;
        box.rect = rect;
        box.penMm = 0.2;
        out.emplace_back(box);
        TextItem t;
        t.rect = rect;
        t.text = value;
        t.font = font;
        t.flags = Qt::AlignCenter | Qt::TextWordWrap;
        t.clip = true;
        out.emplace_back(std::move(t));
    }
}

} // namespace zk::report

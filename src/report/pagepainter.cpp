/*
 * Turns a prepared page into QPainter calls: paintPage sets the smoothing hints and hands each
 * item of the page to a painter for its kind (text, line, shape, image or barcode), in list order,
 * so later items cover earlier ones. Item geometry is in millimetres and is multiplied by
 * kUnitsPerMm into painter units, which setMillimetreUnits maps to device pixels, so that call
 * must come before paintPage on each device page. The text, image and barcode painters rotate or
 * clip between save and restore, so their transformation and clip never reach the next item.
 */
#include "report/pagepainter.h"

#include "report/barcode.h"
#include "report/units.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QSvgRenderer>
#include <QTextDocument>
#include <cmath>

namespace zk::report {
namespace {

// Scales origin and size alike, from millimetres into painter units.
QRectF units(const QRectF& mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

// Rotates the painter about the centre of rect; returns the rectangle to draw
// into, in the rotated system (width and height swap for quarter turns).
QRectF rotateInto(QPainter& p, const QRectF& rect, int rotation)
{
    if (rotation == 0)
        return rect;
    // The angle is negated because Qt turns clockwise with y pointing down; for example, rotation
    // 90 on a 4000×1000 rectangle returns (-500, -2000, 1000, 4000) about its centre.
    p.translate(rect.center());
    p.rotate(-rotation);
    // Only quarter turns swap the sides; any other angle keeps the original width and height.
    const bool quarter = rotation == 90 || rotation == 270;
    const double w = quarter ? rect.height() : rect.width();
    const double h = quarter ? rect.width() : rect.height();
    return QRectF(-w / 2, -h / 2, w, h);
}

// The rectangle plain text is drawn into (and cut at): its own, or, when the
// wrapped lines are taller than that, the height of the object's whole box,
// so that a name of two lines in a box two lines high loses no descender to
// the padding. Text taller than the box is still cut at the box.
QRectF roomFor(const TextItem& t, const QRectF& r)
{
    // Rotated text, and text with no vertical padding, always uses its own rectangle.
    if (t.rotation != 0 || (t.padding.top() <= 0 && t.padding.bottom() <= 0))
        return r;
    const QRectF box = units(t.rect.marginsAdded(t.padding));
    // Measures the wrapped height at the drawing width, with no height limit and no vertical
    // alignment bits; for example, a need of 900 units in a rectangle 800 tall inside a box 1000
    // tall draws into the box's full 1000.
    const QRectF need = QFontMetricsF(t.font).boundingRect(QRectF(0, 0, r.width(), 1e9),
                                                           t.flags & ~Qt::AlignVertical_Mask, t.text);
    if (need.height() <= r.height())
        return r;
    // Only the vertical extent grows; the left edge and the width stay those of the text
    // rectangle.
    return QRectF(r.left(), box.top(), r.width(), box.height());
}

void paintText(QPainter& p, const TextItem& t)
{
    p.save();
    QRectF r = rotateInto(p, units(t.rect), t.rotation);
    // IntersectClip narrows any clip already set rather than replacing it.
    if (t.clip)
        p.setClipRect(r, Qt::IntersectClip);
    p.setFont(t.font);
    p.setPen(t.color);
    // HTML goes through a QTextDocument that takes only the horizontal alignment and the wrap
    // flag, so vertical alignment is applied by hand below from the laid-out height.
    if (t.html) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(t.font);
        QTextOption option;
        option.setAlignment(static_cast<Qt::Alignment>(t.flags) & Qt::AlignHorizontal_Mask);
        option.setWrapMode((t.flags & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::NoWrap);
        doc.setDefaultTextOption(option);
        doc.setHtml(t.text);
        // The width is set before size() is read, so the height reflects the wrapped lines.
        doc.setTextWidth(r.width());
        double top = r.top();
        const double h = doc.size().height();
        // Bottom wins over VCenter; with neither flag the text starts at the top.
        if (t.flags & Qt::AlignBottom)
            top = r.bottom() - h;
        else if (t.flags & Qt::AlignVCenter)
            top = r.top() + (r.height() - h) / 2;
        p.translate(r.left(), top);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The document's default text colour comes from the palette given to draw, not from the
        // painter's pen.
        ctx.palette.setColor(QPalette::Text, t.color);
        doc.documentLayout()->draw(&p, ctx);
    } else {
        p.drawText(roomFor(t, r), t.flags, t.text);
    }
    p.restore();
}

void paintLine(QPainter& p, const LineItem& l)
{
    QPen pen(l.color, l.widthMm * kUnitsPerMm);
    // A square cap extends each end by half the pen width, so lines that meet at a corner close
    // it.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(QLineF(l.line.p1() * kUnitsPerMm, l.line.p2() * kUnitsPerMm));
}

void paintShape(QPainter& p, const ShapeItem& s)
{
    const QRectF r = units(s.rect);
    if (s.penMm > 0) {
        QPen pen(s.pen, s.penMm * kUnitsPerMm);
        // A miter join keeps the corners of rectangles and polygons sharp.
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    // An invalid fill colour means an outline only.
    p.setBrush(s.fill.isValid() ? QBrush(s.fill) : Qt::NoBrush);
    switch (s.shape) {
    case ShapeItem::Shape::Rectangle:
        p.drawRect(r);
        break;
    case ShapeItem::Shape::RoundRectangle:
        p.drawRoundedRect(r, s.radiusMm * kUnitsPerMm, s.radiusMm * kUnitsPerMm);
        break;
    case ShapeItem::Shape::Ellipse:
        p.drawEllipse(r);
        break;
    case ShapeItem::Shape::Triangle:
        // The apex is at the top centre and the base runs along the bottom edge.
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case ShapeItem::Shape::Diamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    // Diagonal1 rises from bottom-left to top-right; Diagonal2 falls from top-left to
    // bottom-right.
    case ShapeItem::Shape::Diagonal1:
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case ShapeItem::Shape::Diagonal2:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
    // Resets the brush so that a later item drawn with this painter does not inherit the fill.
    p.setBrush(Qt::NoBrush);
}

// Places content of a natural size in box: an empty natural size fills the box; unstretched
// content keeps its natural size; stretched content takes the box size, or with keepAspect the
// largest fitting size, e.g. 200×200 in a 1000×500 box becomes 500×500, at x offset 250 when
// centred.
QRectF fitted(const QRectF& box, QSizeF natural, bool keepAspect, bool center, bool stretched)
{
    if (natural.isEmpty())
        return box;
    QSizeF size = natural;
    if (stretched) {
        size = keepAspect ? natural.scaled(box.size(), Qt::KeepAspectRatio) : box.size();
    }
    QPointF origin = box.topLeft();
    if (center || (stretched && keepAspect && center))
        origin = QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2);
    return QRectF(origin, size);
}

void paintImage(QPainter& p, const ImageItem& img)
{
    const QRectF box = units(img.rect);
    p.save();
    // Content larger than the box at its natural size is cut at the box.
    p.setClipRect(box, Qt::IntersectClip);
    if (img.image) {
        // Pixels without a resolution of their own count as 96 per inch.
        const double dpm = img.image->dotsPerMeterX() > 0 ? img.image->dotsPerMeterX() / 1000.0 : kPxPerMm;
        const QSizeF natural(img.image->width() / dpm * kUnitsPerMm, img.image->height() / dpm * kUnitsPerMm);
        p.drawImage(fitted(box, natural, img.keepAspect, img.center, img.stretched), *img.image);
    } else if (img.svg) {
        QSvgRenderer renderer(*img.svg);
        // The SVG's default size is taken as pixels at kPxPerMm, then converted to units.
        const QSizeF natural = QSizeF(renderer.defaultSize()) / kPxPerMm * kUnitsPerMm;
        renderer.render(&p, fitted(box, natural, img.keepAspect, img.center, img.stretched));
    }
    p.restore();
}

void paintBarcode(QPainter& p, const BarcodeItem& b)
{
    const BarcodeShape& s = *b.shape;
    // A shape with no extent draws nothing.
    if (s.width <= 0 || s.height <= 0)
        return;
    p.save();
    QRectF r = rotateInto(p, units(b.rect), b.rotation);
    // Factors map the shape's own units onto the rectangle; linear codes stretch each axis
    // separately, while 2D codes take the smaller factor and centre, so modules stay square, e.g.
    // a 100×100 shape in 2000×1000 gets k = 10 and 500 units of margin on each side.
    double sx = r.width() / s.width;
    double sy = r.height() / s.height;
    QPointF origin = r.topLeft();
    if (s.twoDimensional) {
        const double k = std::min(sx, sy);
        sx = sy = k;
        origin = QPointF(r.center().x() - s.width * k / 2, r.center().y() - s.height * k / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(b.color);
    for (const auto& bar : s.bars)
        p.drawRect(QRectF(origin.x() + bar.x() * sx, origin.y() + bar.y() * sy, bar.width() * sx,
                          bar.height() * sy));
    if (!s.texts.empty()) {
        p.setPen(b.color);
        p.setBrush(Qt::NoBrush);
        p.setFont(b.font);
        const QFontMetricsF fm(b.font);
        for (const auto& t : s.texts) {
            const double x = origin.x() + t.x * sx;
            const double base = origin.y() + t.y * sy;
            const double w = fm.horizontalAdvance(t.text);
            // Texts are placed by baseline: halign 1 puts the left edge at x, 2 the right edge,
            // any other value centres on x.
            const double left = t.halign == 1 ? x : t.halign == 2 ? x - w : x - w / 2;
            p.drawText(QPointF(left, base), t.text);
        }
    }
    p.restore();
}

} // namespace

void setMillimetreUnits(QPainter& painter, double deviceDpiX, double deviceDpiY)
{
    // Resetting first keeps calls for successive device pages from compounding; at 300 dpi one
    // unit becomes 300 / 25.4 / kUnitsPerMm device pixels.
    painter.resetTransform();
    painter.scale(deviceDpiX / 25.4 / kUnitsPerMm, deviceDpiY / 25.4 / kUnitsPerMm);
}

void paintPage(QPainter& painter, const PreparedPage& page)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const auto& item : page.items) {
        std::visit(
            [&](const auto& it) {
                using T = std::decay_t<decltype(it)>;
                // The last branch takes whatever alternative remains, which must be a BarcodeItem
                // for paintBarcode to accept it.
                if constexpr (std::is_same_v<T, TextItem>)
                    paintText(painter, it);
                else if constexpr (std::is_same_v<T, LineItem>)
                    paintLine(painter, it);
                else if constexpr (std::is_same_v<T, ShapeItem>)
                    paintShape(painter, it);
                else if constexpr (std::is_same_v<T, ImageItem>)
                    paintImage(painter, it);
                else
                    paintBarcode(painter, it);
            },
            item);
    }
}

} // namespace zk::report

/*
 * Draws each icon shape with QPainter on a fixed 30 by 30 grid, which paintEvent scales to the
 * largest square that fits the widget and centres there, so one set of coordinates serves every
 * size. The widget holds only the shape and colour given at construction. A left-button release
 * inside it emits clicked. The round shapes share the disc lambda: it fills the circle in the
 * icon's colour and leaves a white 3-unit pen set for the marks drawn after it.
 */
#include "shell/painted_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zk {

PaintedIcon::PaintedIcon(Shape shape, QColor color, QWidget* parent)
    : QWidget(parent), shape_(shape), color_(color)
{
    // With a translucent background only the painted strokes and fills cover the parent, so the
    // area outside a disc shows what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintedIcon::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must land inside the widget, so pressing on the icon and dragging off before
    // letting go emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PaintedIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For a 40 x 30 widget s is 30, the grid moves 5 right and scales by 1; for 60 x 90, s is 60,
    // it moves 15 down and scales by 2.
    const qreal s = std::min(width(), height());
    p.translate((width() - s) / 2.0, (height() - s) / 2.0);
    p.scale(s / 30.0, s / 30.0); // drawn on a 30 x 30 grid
    // The disc spans 1.5 to 28.5 on the grid, the same width as the triangle's base.
    const QRectF circle(1.5, 1.5, 27, 27);
    QPen white(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The round icons: a filled disc in the icon's colour, then white marks on it.
    auto disc = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(circle);
        // The white pen is set last, so every mark drawn after disc() comes out white on the
        // coloured fill.
        p.setPen(white);
    };

    switch (shape_) {
    case Shape::CheckCircle:
        disc();
        p.drawPolyline(QPolygonF({QPointF(8.5, 15.5), QPointF(13, 20), QPointF(21.5, 10.5)}));
        break;
    case Shape::CrossCircle:
        disc();
        p.drawLine(QPointF(10, 10), QPointF(20, 20));
        p.drawLine(QPointF(20, 10), QPointF(10, 20));
        break;
    case Shape::Triangle: {
        QPainterPath path;
        path.moveTo(15, 2);
        path.lineTo(28.5, 27);
        path.lineTo(1.5, 27);
        path.closeSubpath();
        // The outline pen is in the fill colour with round joins, so it rounds the triangle's
        // corners rather than showing as a border.
        p.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color_);
        p.drawPath(path);
        // The exclamation mark is a line plus a point; with a 3-unit round-cap pen the point shows
        // as a dot.
        p.setPen(white);
        p.drawLine(QPointF(15, 10), QPointF(15, 18));
        p.drawPoint(QPointF(15, 23));
        break;
    }
    case Shape::InfoCircle:
        disc();
        p.drawPoint(QPointF(15, 8.5));
        p.drawLine(QPointF(15, 13), QPointF(15, 22));
        break;
    case Shape::Close:
        p.setPen(QPen(color_, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(22, 22));
        p.drawLine(QPointF(22, 8), QPointF(8, 22));
        break;
    case Shape::Label: {
        QPainterPath path;
        path.moveTo(3, 5);
        path.lineTo(15, 5);
        path.lineTo(27, 17);
        path.lineTo(17, 27);
        path.lineTo(3, 15);
        path.closeSubpath();
        p.setPen(QPen(color_, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setBrush(color_);
        p.drawEllipse(QPointF(9, 11), 1.8, 1.8);
        break;
    }
    case Shape::Printer:
        p.setPen(QPen(color_, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 3, 14, 7));
        p.drawRoundedRect(QRectF(3, 10, 24, 11), 2, 2);
        // The white sheet is drawn last so it covers the printer body's lower edge.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 17, 14, 10));
        break;
    case Shape::Company:
        p.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5, 4, 14, 23));
        p.drawRect(QRectF(19, 12, 7, 15));
        // Two columns of three dots mark the windows; the line at 157 is the door.
        for (qreal y : {8.0, 13.0, 18.0})
            for (qreal x : {9.0, 14.0})
                p.drawPoint(QPointF(x, y));
        p.drawLine(QPointF(11, 27), QPointF(11, 22));
        break;
    case Shape::User: {
        disc();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(15, 11.5), 5, 5);
        QPainterPath shoulders;
        shoulders.moveTo(6.5, 24.5);
        // The cubic curve bulges upward between the two ends, and closing it gives the shoulders a
        // flat base.
        shoulders.cubicTo(8, 17, 22, 17, 23.5, 24.5);
        shoulders.closeSubpath();
        p.drawPath(shoulders);
        break;
    }
    case Shape::ChevronDown:
    case Shape::ChevronLeft:
    case Shape::ChevronRight: {
        p.setPen(QPen(color_, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The path is a V with its tip at (0, 4), pointing down; rotating by 90 moves the tip to
        // (-4, 0), pointing left, and rotating by -90 moves it to (4, 0), pointing right.
        const qreal turn = shape_ == Shape::ChevronDown ? 0 : shape_ == Shape::ChevronLeft ? 90 : -90;
        // The grid centre becomes the origin, so the rotation turns the chevron in place.
        p.translate(15, 15);
        p.rotate(turn);
        p.drawPolyline(QPolygonF({QPointF(-8, -4), QPointF(0, 4), QPointF(8, -4)}));
        break;
    }
    case Shape::Sync: {
        p.setPen(QPen(color_, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(5, 5, 20, 20);
        // Arc angles are in sixteenths of a degree, counted counter-clockwise from three o'clock.
        // The two 150-degree arcs leave gaps from 0 to 30 and from 180 to 210 degrees, and the
        // arrowheads drawn next sit at those gaps.
        p.drawArc(ring, 30 * 16, 150 * 16);
        p.drawArc(ring, 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(19.5, 3.5), QPointF(24, 8.5), QPointF(18, 10)}));
        p.drawPolyline(QPolygonF({QPointF(10.5, 26.5), QPointF(6, 21.5), QPointF(12, 20)}));
        break;
    }
    }
}

} // namespace zk

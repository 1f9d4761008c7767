#include "shell/painted_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zk {

PaintedIcon::PaintedIcon(Shape shape, QColor color, QWidget* parent)
    : QWidget(parent), shape_(shape), color_(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintedIcon::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PaintedIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(width(), height());
    p.translate((width() - s) / 2.0, (height() - s) / 2.0);
    p.scale(s / 30.0, s / 30.0); // drawn on a 30 x 30 grid
    const QRectF circle(1.5, 1.5, 27, 27);
    QPen white(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The round icons: a filled disc in the icon's colour, then white marks on it.
    auto disc = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(circle);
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
        p.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color_);
        p.drawPath(path);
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
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 17, 14, 10));
        break;
    }
}

} // namespace zk

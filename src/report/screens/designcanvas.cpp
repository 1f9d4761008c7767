#include "report/screens/designcanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace zk::report {

DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pagina"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DesignCanvas::redraw()
{
    picture_ = view_.render(zoom_);
    resize(sizeHint());
    updateGeometry();
    update();
}

void DesignCanvas::setZoom(double pixelsPerMm)
{
    zoom_ = std::clamp(pixelsPerMm, 0.5, 40.0);
    redraw();
}

void DesignCanvas::setSelection(const pugi::xml_node& node)
{
    selection_ = node;
    update();
}

QSize DesignCanvas::sizeHint() const
{
    return picture_.isNull() ? QSize(200, 200) : picture_.size();
}

QRect DesignCanvas::selectionRect() const
{
    QRectF mm = view_.objectRect(selection_);
    if (mm.isNull())
        mm = view_.bandRect(selection_);
    if (mm.isNull() || picture_.isNull())
        return {};
    // The picture may be drawn coarser than the zoom for a very long page.
    const double sx = picture_.width() / std::max(1.0, view_.sizeMm().width());
    const double sy = picture_.height() / std::max(1.0, view_.sizeMm().height());
    return QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

void DesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, picture_);
    const QRect outline = selectionRect();
    if (outline.isNull())
        return;
    const bool band = view_.objectRect(selection_).isNull();
    QPen pen(QColor(220, 40, 40), 2, band ? Qt::DashLine : Qt::SolidLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline);
}

void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    if (picture_.isNull())
        return;
    const double sx = picture_.width() / std::max(1.0, view_.sizeMm().width());
    const double sy = picture_.height() / std::max(1.0, view_.sizeMm().height());
    const QPointF mm(event->position().x() / sx, event->position().y() / sy);
    const pugi::xml_node node = view_.hit(mm);
    if (node)
        emit picked(node);
}

} // namespace zk::report

/*
 * Paints the page picture that DesignView renders at the zoom, overlays the selection outline and
 * its resize handles, and turns mouse and key gestures into signals. Pixels and millimetres
 * convert through the picture size divided by the view's size in mm. A press records a Drag, which
 * starts only after the pointer moves past a small threshold and then tracks a preview rectangle.
 * The release emits a move or a resize only when the rectangle changed. The view decides what is
 * hit, which sides resize and how far a move stays on the paper.
 */
#include "report/screens/designcanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace zk::report {
namespace {

// A press that moves less than this is a click, not a drag.
constexpr int kDragPixels = 3;
// Greatest Manhattan distance, in pixels, at which a press still grabs a handle.
constexpr int kHandlePixels = 8;

// Handles run clockwise: 0 top left, 1 top, 2 top right, 3 right, 4 bottom right, 5 bottom, 6
// bottom left, 7 left; corners move two edges.
bool movesLeft(int handle)
{
    return handle == 0 || handle == 6 || handle == 7;
}
bool movesRight(int handle)
{
    return handle == 2 || handle == 3 || handle == 4;
}
bool movesTop(int handle)
{
    return handle == 0 || handle == 1 || handle == 2;
}
bool movesBottom(int handle)
{
    return handle == 4 || handle == 5 || handle == 6;
}

} // namespace

DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pagina"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicked to pick, then the arrows and Delete act on the selection.
    setFocusPolicy(Qt::StrongFocus);
}

void DesignCanvas::redraw()
{
    // The widget takes the picture's size, so the scroll area around it fits the page at the new
    // zoom.
    picture_ = view_.render(zoom_);
    resize(sizeHint());
    updateGeometry();
    update();
}

void DesignCanvas::setZoom(double pixelsPerMm)
{
    // The zoom stays within 0.5 to 40 pixels per mm.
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
    // Before the first render, a 200 x 200 placeholder size is reported.
    return picture_.isNull() ? QSize(200, 200) : picture_.size();
}

QPointF DesignCanvas::toMm(const QPointF& pixels) const
{
    // The picture may be drawn coarser than the zoom for a very long page.
    const double sx = picture_.width() / std::max(1.0, view_.sizeMm().width());
    // The 1 mm floor keeps the division defined for an empty view. Example: a 2100-pixel picture
    // of a 210 mm page gives 10 px/mm, so pixel 105 is 10.5 mm.
    const double sy = picture_.height() / std::max(1.0, view_.sizeMm().height());
    return {pixels.x() / sx, pixels.y() / sy};
}

QRect DesignCanvas::toPixels(const QRectF& mm) const
{
    const double sx = picture_.width() / std::max(1.0, view_.sizeMm().width());
    const double sy = picture_.height() / std::max(1.0, view_.sizeMm().height());
    return QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy).toAlignedRect();
}

QRect DesignCanvas::selectionRect() const
{
    // A null object rectangle means the selection is a band, or nothing; the outline is then grown
    // by one pixel on each side.
    QRectF mm = view_.objectRect(selection_);
    if (mm.isNull())
        mm = view_.bandRect(selection_);
    if (mm.isNull() || picture_.isNull())
        return {};
    return toPixels(mm).adjusted(-1, -1, 1, 1);
}

std::optional<QPoint> DesignCanvas::handleCentre(int handle) const
{
    const Qt::Orientations sides = view_.resizable(selection_);
    const bool horizontal = movesLeft(handle) || movesRight(handle);
    const bool vertical = movesTop(handle) || movesBottom(handle);
    // A handle shows only when each direction it moves is resizable. An object resizable only
    // horizontally shows handles 3 and 7; corners need both directions.
    if (picture_.isNull() || handle < 0 || handle > 7 || (horizontal && !(sides & Qt::Horizontal)) ||
        (vertical && !(sides & Qt::Vertical)))
        return std::nullopt;
    const QRect r = toPixels(view_.objectRect(selection_));
    const int x = movesLeft(handle) ? r.left() : movesRight(handle) ? r.right() : r.center().x();
    const int y = movesTop(handle) ? r.top() : movesBottom(handle) ? r.bottom() : r.center().y();
    return QPoint(x, y);
}

int DesignCanvas::handleAt(const QPoint& pixels) const
{
    // The nearest: on a small object the handles lie close together.
    int found = -1;
    // Only handles within kHandlePixels count; on equal distances the lower index wins, since the
    // comparison is strict.
    int best = kHandlePixels + 1;
    for (int h = 0; h < 8; ++h) {
        const auto centre = handleCentre(h);
        // An absent handle gets the current best distance, which can never beat it.
        const int distance = centre ? (pixels - *centre).manhattanLength() : best;
        if (distance < best) {
            best = distance;
            found = h;
        }
    }
    return found;
}

void DesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, picture_);
    // During a started drag only the thin dashed preview is drawn; the outline and handles are
    // hidden.
    if (drag_ && drag_->started) {
        QPen pen(QColor(220, 40, 40), 1, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(toPixels(drag_->rect));
        return;
    }
    const QRect outline = selectionRect();
    if (outline.isNull())
        return;
    // A band's outline is dashed, an object's solid.
    const bool band = view_.objectRect(selection_).isNull();
    QPen pen(QColor(220, 40, 40), 2, band ? Qt::DashLine : Qt::SolidLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline);
    p.setPen(QPen(QColor(220, 40, 40), 1));
    p.setBrush(Qt::white);
    for (int h = 0; h < 8; ++h)
        if (const auto centre = handleCentre(h))
            p.drawRect(QRect(*centre - QPoint(3, 3), QSize(7, 7)));
}

void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    // Every press discards an unfinished drag.
    drag_.reset();
    if (picture_.isNull() || event->button() != Qt::LeftButton)
        return;
    const QPointF mm = toMm(event->position());
    // Handles only exist for an object selection. A press on a handle keeps that object; any other
    // press uses the view's hit test.
    const int handle = view_.objectRect(selection_).isNull() ? -1 : handleAt(event->position().toPoint());
    const pugi::xml_node node = handle >= 0 ? selection_ : view_.hit(mm);
    if (!node)
        return;
    // The signal fires only on a change; selection_ itself is updated by the caller through
    // setSelection().
    if (node != selection_)
        emit picked(node);
    const QRectF rect = view_.objectRect(node);
    if (rect.isNull())
        return; // a band: picked only
    // The drag starts inactive; a press without movement stays a plain pick.
    drag_ = Drag{node, handle, mm, rect, rect, false};
}

QRectF DesignCanvas::dragged(const Drag& drag, const QPointF& mm) const
{
    const QPointF delta = mm - drag.startMm;
    // A move shifts the whole rectangle by the delta that keptOnPaper() allows.
    if (drag.handle < 0)
        return drag.startRect.translated(view_.keptOnPaper(drag.startRect, delta));
    const QRectF paper = view_.paperRect();
    QRectF r = drag.startRect;
    // Each moving edge stays on the paper (or no further off it than it
    // was) and at least the minimum side away from the edge that stays.
    if (movesLeft(drag.handle))
        r.setLeft(std::clamp(r.left() + delta.x(), std::min({paper.left(), r.left(), r.right() - kMinSideMm}),
                             r.right() - kMinSideMm));
    if (movesRight(drag.handle))
        r.setRight(std::clamp(r.right() + delta.x(), r.left() + kMinSideMm,
                              std::max({paper.right(), r.right(), r.left() + kMinSideMm})));
    if (movesTop(drag.handle))
        r.setTop(std::clamp(r.top() + delta.y(), std::min({paper.top(), r.top(), r.bottom() - kMinSideMm}),
                            r.bottom() - kMinSideMm));
    if (movesBottom(drag.handle))
        r.setBottom(std::clamp(r.bottom() + delta.y(), r.top() + kMinSideMm,
                               std::max({paper.bottom(), r.bottom(), r.top() + kMinSideMm})));
    return r;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!drag_)
        return;
    const QPointF mm = toMm(event->position());
    if (!drag_->started) {
        // The press point is turned back into pixels with the same scale as toPixels() to test the
        // threshold.
        const QPointF start(drag_->startMm.x() * (picture_.width() / std::max(1.0, view_.sizeMm().width())),
                            drag_->startMm.y() *
                                (picture_.height() / std::max(1.0, view_.sizeMm().height())));
        // Below 3 Manhattan pixels nothing moves, so a click only picks.
        if ((event->position() - start).manhattanLength() < kDragPixels)
            return;
        drag_->started = true;
    }
    drag_->rect = dragged(*drag_, mm);
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!drag_)
        return;
    if (drag_->started && event->button() == Qt::LeftButton) {
        // The drag is copied and cleared before any signal, so slots that run meanwhile find no
        // gesture in progress.
        const Drag done = *drag_;
        drag_.reset();
        // The final rectangle comes from the release point, not from the last move event.
        const QRectF rect = dragged(done, toMm(event->position()));
        // An unchanged rectangle emits nothing, so there is no edit and no undo step.
        if (rect != done.startRect) {
            if (done.handle < 0)
                emit moveRequested(done.node, rect.topLeft() - done.startRect.topLeft());
            else
                emit resizeRequested(done.node, rect);
        }
    }
    drag_.reset();
    update();
}

void DesignCanvas::keyPressEvent(QKeyEvent* event)
{
    const bool object = !view_.objectRect(selection_).isNull();
    // Shift gives the 5 mm step, otherwise 0.5 mm.
    const double step = (event->modifiers() & Qt::ShiftModifier) ? kLargeStepMm : kStepMm;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = {-step, 0};
        break;
    case Qt::Key_Right:
        delta = {step, 0};
        break;
    case Qt::Key_Up:
        delta = {0, -step};
        break;
    case Qt::Key_Down:
        delta = {0, step};
        break;
    case Qt::Key_Delete:
        // Delete acts only on an object selection; for a band the key goes on to the base class.
        if (object) {
            emit deleteRequested();
            return;
        }
        break;
    default:
        break;
    }
    if (!object || delta.isNull()) {
        // Keys the canvas does not use, and arrows with no object selected, pass on to the parent.
        QWidget::keyPressEvent(event); // the scroll area scrolls instead
        return;
    }
    const QRectF rect = view_.objectRect(selection_);
    // At the paper's edge the allowed delta may shrink to zero, and then no move is requested.
    delta = view_.keptOnPaper(rect, delta);
    if (!delta.isNull())
        emit moveRequested(selection_, delta);
}

} // namespace zk::report

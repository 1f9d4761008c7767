#pragma once
// The centre of the template editor: the design picture of a page at a
// zoom, with the selected object (or band) outlined. A click picks what is
// under it. The selected object is also changed by hand: dragged to move
// it, by one of its handles to resize it, moved by the arrow keys (0.5 mm,
// 5 mm with Shift) and deleted with Delete. The canvas only reports these
// as requests, once per gesture (on release), already kept on the paper and
// above the minimum size; the dialog makes the edit, so each one is a
// single undo step.
#include "report/screens/designview.h"

#include <QWidget>
#include <optional>

namespace zk::report {

class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    // The smallest side a resize leaves, in mm.
    static constexpr double kMinSideMm = 1.0;
    // Arrow-key steps, in mm.
    static constexpr double kStepMm = 0.5;
    static constexpr double kLargeStepMm = 5.0;

    explicit DesignCanvas(QWidget* parent = nullptr);

    DesignView& view() { return view_; }
    // Draws the picture again after view().update().
    void redraw();
    void setZoom(double pixelsPerMm);
    double zoom() const { return zoom_; }
    void setSelection(const pugi::xml_node& node);
    // The selection's outline in widget pixels; empty when nothing is drawn.
    QRect selectionRect() const;
    // Where a resize handle of the selected object is drawn, in widget
    // pixels (its centre); empty when the object has no such handle.
    // Handles: 0 top left, then clockwise to 7 left.
    std::optional<QPoint> handleCentre(int handle) const;

    QSize sizeHint() const override;

signals:
    void picked(pugi::xml_node node);
    // The object moved by delta (mm), or given a new rectangle on the page (mm).
    void moveRequested(pugi::xml_node node, QPointF deltaMm);
    void resizeRequested(pugi::xml_node node, QRectF pageRectMm);
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Drag
    {
        pugi::xml_node node;
        int handle = -1; // -1: a move
        QPointF startMm;
        QRectF startRect; // on the page, mm
        QRectF rect;      // where the gesture would put it now
        bool started = false;
    };
    QPointF toMm(const QPointF& pixels) const;
    QRect toPixels(const QRectF& mm) const;
    int handleAt(const QPoint& pixels) const;
    QRectF dragged(const Drag& drag, const QPointF& mm) const;

    DesignView view_;
    QImage picture_;
    double zoom_ = 96.0 / 25.4;
    pugi::xml_node selection_;
    std::optional<Drag> drag_;
};

} // namespace zk::report

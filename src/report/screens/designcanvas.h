#pragma once
// The centre of the template editor: the design picture of a page at a
// zoom, with the selected object (or band) outlined. A click picks what is
// under it.
#include "report/screens/designview.h"

#include <QWidget>

namespace zk::report {

class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget* parent = nullptr);

    DesignView& view() { return view_; }
    // Draws the picture again after view().update().
    void redraw();
    void setZoom(double pixelsPerMm);
    double zoom() const { return zoom_; }
    void setSelection(const pugi::xml_node& node);
    // The selection's outline in widget pixels; empty when nothing is drawn.
    QRect selectionRect() const;

    QSize sizeHint() const override;

signals:
    void picked(pugi::xml_node node);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    DesignView view_;
    QImage picture_;
    double zoom_ = 96.0 / 25.4;
    pugi::xml_node selection_;
};

} // namespace zk::report

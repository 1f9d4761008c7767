#pragma once
// Small icons drawn with the painter: the toast kinds, the close cross and
// the side-menu entries, the company and user buttons and the menu arrows. Drawn rather than loaded so that
// they scale and need no picture files.
#include <QColor>
#include <QWidget>

namespace zk {

class PaintedIcon : public QWidget
{
    Q_OBJECT
public:
    enum class Shape
    {
        CheckCircle, // check mark in a circle
        CrossCircle, // cross in a circle
        Triangle,    // triangle with an exclamation mark
        InfoCircle,  // "i" in a circle
        Close,       // a plain cross
        Label,       // a price tag
        Printer,
        Company,      // a building
        User,         // head and shoulders in a circle
        ChevronDown,  // the company list's arrow
        ChevronLeft,  // collapse the menu
        ChevronRight, // expand the menu
        Sync          // two arrows in a circle
    };

    PaintedIcon(Shape shape, QColor color, QWidget* parent = nullptr);

    Shape shape() const { return shape_; }
    QColor color() const { return color_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Shape shape_;
    QColor color_;
};

} // namespace zk

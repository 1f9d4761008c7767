#pragma once
// A prepared report: pages of drawing primitives in millimetres, ready for a
// printer, a PDF file, an image or the preview. Holds no reference to the
// template or the datasets it was made from.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

namespace zk::report {

struct BarcodeShape;

struct TextItem
{
    QRectF rect; // where the text is laid out: its object's box less the padding
    // The object's padding around rect: text taller than rect takes it
    // before any of the text is cut.
    QMarginsF padding;
    QString text;
    QFont font; // pixel size in hundredths of a millimetre
    QColor color = Qt::black;
    int flags = 0; // Qt alignment and wrap flags
    int rotation = 0;
    bool html = false;
    bool clip = false;
};

struct LineItem
{
    QLineF line;
    double widthMm = 0.26;
    QColor color = Qt::black;
};

struct ShapeItem
{
    enum class Shape
    {
        Rectangle,
        RoundRectangle,
        Ellipse,
        Triangle,
        Diamond,
        Diagonal1,
        Diagonal2
    };
    Shape shape = Shape::Rectangle;
    QRectF rect;
    double penMm = 0; // 0: no outline
    QColor pen = Qt::black;
    QColor fill; // invalid: no fill
    double radiusMm = 0;
};

struct ImageItem
{
    QRectF rect;
    std::shared_ptr<const QImage> image;
    std::shared_ptr<const QByteArray> svg;
    bool keepAspect = true;
    bool center = false;
    bool stretched = true;
};

struct BarcodeItem
{
    QRectF rect;
    std::shared_ptr<const BarcodeShape> shape;
    QFont font;
    QColor color = Qt::black;
    int rotation = 0;
};

using Primitive = std::variant<TextItem, LineItem, ShapeItem, ImageItem, BarcodeItem>;

struct PreparedPage
{
    QSizeF sizeMm;
    bool landscape = false;
    std::vector<Primitive> items;
};

struct PreparedReport
{
    std::vector<PreparedPage> pages;
    int copies = 1;
    QString title;
};

// Painting units: the painter is scaled so that one unit is 1/100 mm.
constexpr double kUnitsPerMm = 100.0;

} // namespace zk::report

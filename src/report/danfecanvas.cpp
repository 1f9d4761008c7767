/*
 * Builds one page's display list in millimetres: each drawing call appends a shape, line, text or
 * barcode item to page_.items in call order, so later calls draw over earlier ones. field and
 * memoField compose a bordered box with a small caption strip at the top and the value below it,
 * both placed with the same padding constants. All text uses the shared Fonts set, which is built
 * once on first use.
 */
#include "report/danfecanvas.h"

#include "report/fonts.h"

namespace zk::report::danfe {
namespace {

// Height of the caption strip at the top of a field box; the value area of field and memoField
// starts below it.
constexpr double kCaptionHeightMm = 2.4;
// Inset of caption and value text from the left and right edges: a box 20 mm wide leaves 18.8 mm
// for text.
constexpr double kPadMm = 0.6;
constexpr double kTitleHeightMm = 3.2;

// An Arial font of the given pixel size and weight, made through makeFont.
QFont font(double px, bool bold)
{
    TemplateFont f;
    f.family = QStringLiteral("Arial");
    f.pixelSize = px;
    f.bold = bold;
    return makeFont(f);
}

} // namespace

const Fonts& Fonts::get()
{
    // A function-local static, so the seven fonts are built once, on the first call, and shared by
    // every Canvas; brace initialisation fills Fonts' members in their declaration order, so this
    // order must follow it.
    static const Fonts fonts{font(6, false),  font(8.5, false), font(8.5, true), font(7, false),
                             font(7.5, true), font(16, true),   font(40, true)};
    return fonts;
}

void Canvas::rect(const QRectF& r, double widthMm)
{
    ShapeItem s;
    s.rect = r;
    s.penMm = widthMm;
    page_.items.emplace_back(s);
}

void Canvas::line(QPointF a, QPointF b, double widthMm)
{
    page_.items.emplace_back(LineItem{QLineF(a, b), widthMm, Qt::black});
}

void Canvas::dashedLine(QPointF a, QPointF b)
{
    const QLineF whole(a, b);
    const double dash = 1.5;
    // Whole dash-plus-gap periods of 3 mm fit in the line; a shorter remainder is left undrawn. A
    // 10 mm line gives 3 dashes, at 0–1.5, 3–4.5 and 6–7.5 mm; a zero-length line gives 0, so the
    // divisions below never run.
    const int count = static_cast<int>(whole.length() / (2 * dash));
    for (int i = 0; i < count; ++i) {
        // Start and end of dash i as fractions of the line's length, which is what pointAt takes.
        const double t0 = (2 * i * dash) / whole.length();
        const double t1 = ((2 * i + 1) * dash) / whole.length();
        line(whole.pointAt(t0), whole.pointAt(t1), 0.15);
    }
}

void Canvas::text(const QRectF& r, const QString& text, const QFont& font, int flags, const QColor& color)
{
    // An empty text adds no item, so blank values leave nothing on the page.
    if (text.isEmpty())
        return;
    TextItem t;
    t.rect = r;
    t.text = text;
    t.font = font;
    t.color = color;
    t.flags = flags;
    t.clip = true;
    page_.items.emplace_back(std::move(t));
}

void Canvas::field(const QRectF& r, const QString& caption, const QString& value, int align, bool bold)
{
    rect(r);
    const Fonts& f = Fonts::get();
    // The caption sits 0.3 mm below the box's top edge, inside the caption strip.
    text(QRectF(r.x() + kPadMm, r.y() + 0.3, r.width() - 2 * kPadMm, kCaptionHeightMm), caption, f.caption);
    // The value takes the rest of the box under the caption, centred vertically; align sets only
    // its horizontal placement.
    text(QRectF(r.x() + kPadMm, r.y() + kCaptionHeightMm, r.width() - 2 * kPadMm,
                r.height() - kCaptionHeightMm),
         value, bold ? f.bold : f.value, align | Qt::AlignVCenter);
}

void Canvas::memoField(const QRectF& r, const QString& caption, const QString& value)
{
    rect(r);
    const Fonts& f = Fonts::get();
    text(QRectF(r.x() + kPadMm, r.y() + 0.3, r.width() - 2 * kPadMm, kCaptionHeightMm), caption, f.caption);
    // The memo value starts 0.3 mm below the caption strip, ends 0.3 mm above the bottom edge, and
    // is top-aligned and word-wrapped so long text runs over several lines.
    text(QRectF(r.x() + kPadMm, r.y() + kCaptionHeightMm + 0.3, r.width() - 2 * kPadMm,
                r.height() - kCaptionHeightMm - 0.6),
         value, f.item, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}

double Canvas::title(double x, double y, const QString& caption)
{
    // A fixed 150 mm wide line; the returned y is just below it, so callers stack the next section
    // from there.
    text(QRectF(x, y, 150, kTitleHeightMm), caption, Fonts::get().title, Qt::AlignLeft | Qt::AlignVCenter);
    return y + kTitleHeightMm;
}

void Canvas::barcode(const QRectF& r, std::shared_ptr<const BarcodeShape> shape)
{
    BarcodeItem b;
    b.rect = r;
    b.shape = std::move(shape);
    // The page shares ownership of the barcode shape through the moved shared pointer.
    page_.items.emplace_back(std::move(b));
}

} // namespace zk::report::danfe

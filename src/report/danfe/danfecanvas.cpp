/*
 * Turns drawing calls into primitives appended, in call order, to the items of the prepared page
 * the canvas was built on. Each call adds one rect, line, text or barcode item, or none. The
 * exceptions are dashedLine, which adds one line per dash, and field and memoField, which add a
 * frame and up to two texts. Both field kinds keep a strip of kCaptionHeightMm at the top for the
 * caption and place the value under it. The wrapping helpers break a text the way a box shows it,
 * so wholeLines and joinedLines can split one text across several boxes by counting lines. The
 * fonts are built on the first call to Fonts::get and shared after that.
 */
#include "report/danfe/danfecanvas.h"

#include "report/fonts.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zk::report::danfe {
namespace {

// Height of the caption strip at the top of every framed field; memoTextRect and both field kinds
// start their value below it.
constexpr double kCaptionHeightMm = 2.4;
constexpr double kPadMm = 0.6;
// Lines are wrapped at 97% of the box width, so a 50 mm box wraps at 48.5 mm.
constexpr double kWrapSlack = 0.97;

QFont font(double px, bool bold)
{
    TemplateFont f;
    f.family = QStringLiteral("Arial");
    f.pixelSize = px;
    f.bold = bold;
    return makeFont(f);
}

} // namespace

QRectF memoTextRect(const QRectF& frame)
{
    // The value starts 0.3 mm below the caption strip, and 0.6 mm is taken off the height, leaving
    // 0.3 mm at the foot.
    return QRectF(frame.x() + kPadMm, frame.y() + kCaptionHeightMm + 0.3, frame.width() - 2 * kPadMm,
                  frame.height() - kCaptionHeightMm - 0.6);
}

std::vector<TextLine> wrappedLines(const QString& text, const QFont& font, double widthMm)
{
    QString laid = text;
    // Each newline becomes one line separator, so the text keeps its length. QTextLayout breaks
    // there inside a single paragraph, and every textStart is still an offset into the caller's
    // text.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<TextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Kept above zero so that a zero or negative width still gives a line width the layout can
        // use.
        line.setLineWidth(std::max(1.0, widthMm * kUnitsPerMm * kWrapSlack));
        lines.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

int wholeLines(const QFont& font, double heightMm)
{
    const QFontMetricsF metrics(font);
    // Rounded down to the lines that fit whole, but never below 1. This keeps the per-page step in
    // splitAdditionalInfo from being zero even for a box too low for one line.
    return std::max(1, static_cast<int>(std::floor(heightMm * kUnitsPerMm / metrics.lineSpacing())));
}

QString joinedLines(const QString& text, const std::vector<TextLine>& lines, size_t first, size_t end)
{
    QStringList out;
    // An end past the last line takes the rest of the lines; a first at or after end gives an
    // empty string.
    for (size_t i = first; i < std::min(end, lines.size()); ++i) {
        QString line = text.mid(lines[i].start, lines[i].length);
        // Drops the spaces left at a break, and the line separator that ends a forced line, since
        // QChar::isSpace counts separators.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

const Fonts& Fonts::get()
{
    // The order follows the members of Fonts: caption 6, value 8.5, bold 8.5, item 7, title 7.5,
    // large 16, watermark 40.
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
    // Dashes of 1.5 mm alternate with gaps of the same length, and a partial dash at the end is
    // dropped, so 10 mm gives 3 dashes. A zero-length line gives a count of 0, so the loop never
    // divides by a zero length.
    const int count = static_cast<int>(whole.length() / (2 * dash));
    for (int i = 0; i < count; ++i) {
        const double t0 = (2 * i * dash) / whole.length();
        const double t1 = ((2 * i + 1) * dash) / whole.length();
        line(whole.pointAt(t0), whole.pointAt(t1), 0.15);
    }
}

void Canvas::text(const QRectF& r, const QString& text, const QFont& font, int flags, const QColor& color)
{
    // An empty text adds no item to the page.
    if (text.isEmpty())
        return;
    TextItem t;
    t.rect = r;
    t.text = text;
    t.font = font;
    t.color = color;
    t.flags = flags;
    // Every text is clipped to its rect; a value that runs over is cut, not spilled.
    t.clip = true;
    page_.items.emplace_back(std::move(t));
}

void Canvas::field(const QRectF& r, const QString& caption, const QString& value, int align, bool bold)
{
    rect(r);
    const Fonts& f = Fonts::get();
    // The caption sits 0.3 mm below the frame's top edge.
    text(QRectF(r.x() + kPadMm, r.y() + 0.3, r.width() - 2 * kPadMm, kCaptionHeightMm), caption, f.caption);
    text(QRectF(r.x() + kPadMm, r.y() + kCaptionHeightMm, r.width() - 2 * kPadMm,
                r.height() - kCaptionHeightMm),
         value, bold ? f.bold : f.value, align | Qt::AlignVCenter);
}

void Canvas::memoField(const QRectF& r, const QString& caption, const QString& value)
{
    rect(r);
    const Fonts& f = Fonts::get();
    text(QRectF(r.x() + kPadMm, r.y() + 0.3, r.width() - 2 * kPadMm, kCaptionHeightMm), caption, f.caption);
    text(memoTextRect(r), value, f.item, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}

double Canvas::title(double x, double y, const QString& caption)
{
    // The title's box has a fixed width of 150 mm, whatever the width of the block under it.
    text(QRectF(x, y, 150, kTitleHeightMm), caption, Fonts::get().title, Qt::AlignLeft | Qt::AlignVCenter);
    return y + kTitleHeightMm;
}

void Canvas::barcode(const QRectF& r, std::shared_ptr<const BarcodeShape> shape)
{
    BarcodeItem b;
    b.rect = r;
    b.shape = std::move(shape);
    page_.items.emplace_back(std::move(b));
}

} // namespace zk::report::danfe

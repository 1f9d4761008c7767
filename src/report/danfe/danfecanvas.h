#pragma once
// Drawing helpers of the invoice page: the framed fields of the DANFE (a
// small caption over its value), block titles, plain texts, lines and the
// barcode, added as primitives to a prepared page in millimetres.
//
// Every text is plain text: a value such as "<b>" from the XML prints as
// written, never as markup.
#include "report/prepared.h"

#include <QFont>
#include <QRectF>
#include <vector>

namespace zk::report::danfe {

struct Fonts
{
    QFont caption; // field captions
    QFont value;   // field values
    QFont bold;    // emphasised values
    QFont item;    // product rows
    QFont title;   // block titles
    QFont large;   // "DANFE", number
    QFont watermark;
    static const Fonts& get();
};

constexpr double kTitleHeightMm = 3.2;

// Where a memo field's value goes inside its frame.
QRectF memoTextRect(const QRectF& frame);

// A line of a text broken for a box: its start and length in the text.
struct TextLine
{
    qsizetype start = 0;
    qsizetype length = 0;
};
// The text broken into the lines a box of the width shows: at spaces, and
// inside a word too long for the width, so that no line runs past the box.
// The width is taken a little narrower than given, so the painter, whose
// metrics may differ by rounding, never breaks a line again.
std::vector<TextLine> wrappedLines(const QString& text, const QFont& font, double widthMm);
// How many lines of the font a box of the height shows whole.
int wholeLines(const QFont& font, double heightMm);
// The lines joined by line breaks, without the spaces at their ends.
QString joinedLines(const QString& text, const std::vector<TextLine>& lines, size_t first, size_t end);

class Canvas
{
public:
    explicit Canvas(PreparedPage& page) : page_(page) {}

    void rect(const QRectF& r, double widthMm = 0.2);
    void line(QPointF a, QPointF b, double widthMm = 0.2);
    void dashedLine(QPointF a, QPointF b);
    void text(const QRectF& r, const QString& text, const QFont& font,
              int flags = Qt::AlignLeft | Qt::AlignTop, const QColor& color = Qt::black);
    // A framed field: caption in the top-left corner, value under it.
    void field(const QRectF& r, const QString& caption, const QString& value, int align = Qt::AlignLeft,
               bool bold = false);
    // A field whose value may need several lines; it is cut at the frame, so
    // a value that may not fit is broken with wrappedLines first.
    void memoField(const QRectF& r, const QString& caption, const QString& value);
    // A block title over the block starting at y; returns the block's top.
    double title(double x, double y, const QString& text);
    void barcode(const QRectF& r, std::shared_ptr<const BarcodeShape> shape);

private:
    PreparedPage& page_;
};

} // namespace zk::report::danfe

/*
 * Turns one band of a report template into positioned drawing primitives for the current data row.
 * render first runs measureTexts, which evaluates every visible text, applies auto width and grows
 * the band's height for stretching texts. It then walks the objects in order and emits frames and
 * fills, text, barcodes, pictures, lines and shapes. Parsed expressions and decoded pictures are
 * cached by object address in compiled_, so the band's objects must not move while the renderer is
 * used. With unfilledAsWritten_, text whose field has no value shows its written template form
 * instead of staying blank.
 */
#include "report/bandrenderer.h"

#include "report/displayformat.h"
#include "report/fonts.h"
#include "report/formatting.h"
#include "report/objectprimitives.h"
#include "report/picture.h"
#include "report/templateedit.h"

#include <QRegularExpression>
#include <cmath>

namespace zk::report {

// An object's expressions, parsed once per preparation.
struct BandRenderer::Compiled
{
    const ReportObject* object = nullptr;
    std::vector<TextPart> parts;
    std::vector<Expression> expressions; // parallel to parts (empty for literals)
    // Parallel to parts: true where parsing failed, in which case the matching expression is left
    // default-constructed.
    std::vector<bool> partFailed;
    // Empty when the object has no expression or its parse failed; barcodeFailed tells the two
    // apart.
    Expression barcode;
    bool barcodeFailed = false;
    QFont font;
    std::shared_ptr<const QImage> image;
    std::shared_ptr<const QByteArray> svg;
};

// A text object's content and its rectangle after auto width and stretching.
struct BandRenderer::MeasuredText
{
    const ReportObject* object;
    Compiled* compiled;
    QString text;
    QRectF rect;
};

// Line items carry a QLineF, and every other primitive kind has a rect that is moved instead.
void translate(Primitive& p, double dx, double dy)
{
    std::visit(
        [&](auto& item) {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, LineItem>)
                item.line.translate(dx, dy);
            else
                item.rect.translate(dx, dy);
        },
        p);
}

BandRenderer::BandRenderer(EvalContext& context, const DataSourceSet& data, Diagnostics& diagnostics,
                           bool unfilledAsWritten)
    : context_(context), data_(data), diag_(diagnostics), unfilledAsWritten_(unfilledAsWritten)
{}

BandRenderer::~BandRenderer() = default;

BandRenderer::Compiled& BandRenderer::compiled(const ReportObject& o)
{
    // Parsing and its diagnostics happen once per object, not once per row.
    auto it = compiled_.find(&o);
    if (it != compiled_.end())
        return it->second;
    Compiled c;
    c.object = &o;
    c.font = makeFont(o.font);
    if (o.kind == ReportObject::Kind::Text) {
        if (o.allowExpressions)
            c.parts = splitTemplateText(o.text, o.openDelimiter, o.closeDelimiter);
        else
            c.parts.push_back({o.text, {}, false});
        // Literal parts also get an entry in both vectors, so index i means the same part in
        // parts, expressions and partFailed.
        for (const auto& part : c.parts) {
            Expression e;
            bool failed = false;
            if (part.isExpression) {
                try {
                    e = Expression::parse(part.expressionText);
                } catch (const ExpressionError& err) {
                    diag_.note(QStringLiteral("%1: %2").arg(o.name, QString::fromUtf8(err.what())));
                    failed = true;
                }
            }
            c.expressions.push_back(std::move(e));
            c.partFailed.push_back(failed);
        }
    } else if (o.kind == ReportObject::Kind::Barcode && !o.expression.trimmed().isEmpty()) {
        try {
            c.barcode = Expression::parse(o.expression);
        } catch (const ExpressionError& err) {
            diag_.note(QStringLiteral("%1: %2").arg(o.name, QString::fromUtf8(err.what())));
            c.barcodeFailed = true;
        }
    } else if (o.kind == ReportObject::Kind::Picture && o.picture) {
        const auto decoded = decodePicture(*o.picture, o.name, diag_);
        c.image = decoded.image;
        c.svg = decoded.svg;
    }
    return compiled_.emplace(&o, std::move(c)).first->second;
}

// An evaluation error is noted and gives empty text rather than stopping the band.
QString BandRenderer::evaluateToText(const Expression& e, const ReportObject& o)
{
    try {
        return defaultText(e.evaluate(context_));
    } catch (const ExpressionError& err) {
        diag_.note(QStringLiteral("%1: %2").arg(o.name, QString::fromUtf8(err.what())));
        return {};
    }
}

// Objects bound to a dataset field with no format of their own show the
// field's display pattern; kept in one place so the rule is easy to flip.
DisplayFormat BandRenderer::fieldFormat(const ReportObject& o) const
{
    // The object's own format wins. Field patterns apply only to bound objects with no format, a
    // found dataset and a non-empty pattern, and always as a Numeric format.
    if (o.format.kind != DisplayFormat::Kind::None || o.dataField.isEmpty())
        return o.format;
    auto ds = data_.find(o.dataSet);
    if (!ds)
        return o.format;
    const int f = ds->fieldIndex(o.dataField);
    const QString pattern = f >= 0 ? ds->displayFormat(f) : QString();
    if (pattern.isEmpty())
        return o.format;
    DisplayFormat d;
    d.kind = DisplayFormat::Kind::Numeric;
    d.pattern = pattern;
    return d;
}

namespace {

// The layout's context, noting whether an expression read a field that has
// no value in its row (the editor's sample leaves its numbers so).
class UnfilledFieldWatch : public EvalContext
{
public:
    explicit UnfilledFieldWatch(EvalContext& inner) : inner_(inner) {}

    // A field that is unknown (no value), invalid or null marks the evaluation unfilled, yet the
    // value still goes back unchanged.
    std::optional<QVariant> field(const QString& dataSet, const QString& field) override
    {
        auto v = inner_.field(dataSet, field);
        if (!v || !v->isValid() || v->isNull())
            unfilled_ = true;
        return v;
    }
    std::optional<QVariant> variable(const QString& name, int depth) override
    {
        return inner_.variable(name, depth);
    }
    bool forEachAggregateRow(const QString& band, const std::function<void()>& body) override
    {
        return inner_.forEachAggregateRow(band, body);
    }
    QDateTime now() const override { return inner_.now(); }

    bool unfilled() const { return unfilled_; }

private:
    EvalContext& inner_;
    bool unfilled_ = false;
};

} // namespace

QString BandRenderer::boundFieldText(const ReportObject& o)
{
    const auto v = context_.field(o.dataSet, o.dataField);
    // An unknown field is noted each time the band renders, not just once.
    if (!v) {
        diag_.note(QStringLiteral("Campo desconhecido: %1.\"%2\"").arg(o.dataSet, o.dataField));
        return unfilledAsWritten_ ? TemplateEdit::fieldText(o.dataSet, o.dataField) : QString();
    }
    QString text;
    // With hideZeros a numeric zero leaves the text empty; any other value is formatted and then
    // cut to kMaxExpressionLength.
    if (!(o.hideZeros && isNumeric(*v) && v->toDouble() == 0))
        // A text object shows at most 64 KB, whatever the data holds.
        text = applyDisplayFormat(*v, fieldFormat(o)).left(kMaxExpressionLength);
    // In the editor's mode an empty result, including a hidden zero, shows the field reference
    // instead.
    if (unfilledAsWritten_ && (text.isEmpty() || !v->isValid() || v->isNull()))
        return TemplateEdit::fieldText(o.dataSet, o.dataField);
    return text;
}

QString BandRenderer::partText(Compiled& c, size_t i)
{
    const ReportObject& o = *c.object;
    const auto written = [&] {
        return o.openDelimiter + c.parts[i].expressionText + o.closeDelimiter;
    };
    // A part that failed to parse shows its delimiters and source in the editor's mode, and
    // nothing otherwise.
    if (c.partFailed[i])
        return unfilledAsWritten_ ? written() : QString();
    UnfilledFieldWatch watch(context_);
    QString text;
    try {
        // The watch is used only in the editor's mode; otherwise reads go straight to the context.
        const QVariant v = c.expressions[i].evaluate(unfilledAsWritten_ ? watch : context_);
        // Unlike bound fields, expression parts use only the object's own format, with no fallback
        // to the field's pattern.
        if (!(o.hideZeros && isNumeric(v) && v.toDouble() == 0))
            // Values are inserted as text and never evaluated again.
            text =
                o.format.kind != DisplayFormat::Kind::None ? applyDisplayFormat(v, o.format) : defaultText(v);
    } catch (const ExpressionError& err) {
        diag_.note(QStringLiteral("%1: %2").arg(o.name, QString::fromUtf8(err.what())));
    }
    if (unfilledAsWritten_ && (text.isEmpty() || watch.unfilled()))
        return written();
    return text;
}

QString BandRenderer::objectText(Compiled& c)
{
    const ReportObject& o = *c.object;
    // A bound field replaces the whole text and is used only when both the dataset and the field
    // are named.
    if (!o.dataField.isEmpty() && !o.dataSet.isEmpty())
        return boundFieldText(o);
    QString out;
    for (size_t i = 0; i < c.parts.size(); ++i) {
        const auto& part = c.parts[i];
        if (!part.isExpression) {
            out += part.literal;
            continue;
        }
        out += partText(c, i);
        // Evaluation stops once the text passes the limit, and the truncate below cuts any
        // overshoot, including one caused by literal parts.
        if (out.size() > kMaxExpressionLength)
            break;
    }
    out.truncate(kMaxExpressionLength);
    return out;
}

BandInstance BandRenderer::render(const Band& band)
{
    BandInstance bi;
    bi.height = band.heightMm;
    // height is passed by reference and may grow. The texts come back in the order of the visible
    // text objects, which the loop below must skip the same way for nextText to line up.
    const std::vector<MeasuredText> texts = measureTexts(band, bi.height);
    size_t nextText = 0;
    for (const auto& o : band.objects) {
        if (!o.visible)
            continue;
        switch (o.kind) {
        case ReportObject::Kind::Text:
            renderText(texts[nextText++], bi.items);
            break;
        case ReportObject::Kind::Barcode:
            renderBarcode(o, bi.items);
            break;
        case ReportObject::Kind::Picture:
            renderPicture(o, bi.items);
            break;
        case ReportObject::Kind::Line:
            renderLine(o, bi.items);
            break;
        case ReportObject::Kind::Shape:
            renderShape(o, bi.items);
            break;
        }
    }
    return bi;
}

// The texts of a band with their final rectangles; height grows to hold
// every stretching text, and "max height" texts then reach the band's bottom.
std::vector<BandRenderer::MeasuredText> BandRenderer::measureTexts(const Band& band, double& height)
{
    // Tags are removed only to measure HTML text's height.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    std::vector<MeasuredText> texts;
    for (const auto& o : band.objects) {
        if (!o.visible || o.kind != ReportObject::Kind::Text)
            continue;
        Compiled& c = compiled(o);
        MeasuredText m{&o, &c, objectText(c), o.geometry.normalized()};
        // Auto width keeps the edge its alignment fixes: with left 10, width 30 and right
        // alignment, a width w of 20 moves the left edge to 20 and keeps the right edge at 40.
        // Centered text keeps its center, and all other text keeps its left edge.
        if (o.autoWidth && o.rotation == 0) {
            const double w = textWidthMm(c.font, m.text) + 2 * o.gapXmm;
            if (o.alignment & Qt::AlignRight)
                m.rect.setLeft(m.rect.right() - w);
            else if (o.alignment & Qt::AlignHCenter)
                m.rect = QRectF(m.rect.center().x() - w / 2, m.rect.top(), w, m.rect.height());
            else
                m.rect.setWidth(w);
        }
        // Only unrotated, non-empty text in a stretched band grows. For example, text at top 5
        // needing 18 mm ends at 23 and lifts a 20 mm band to 23.
        if (o.stretch != StretchMode::None && band.stretched && o.rotation == 0 && !m.text.isEmpty()) {
            const double need = textHeightMm(c.font, o.allowHtml ? QString(m.text).remove(tags) : m.text,
                                             m.rect.width() - 2 * o.gapXmm, textFlags(o)) +
                                2 * o.gapYmm;
            if (need > m.rect.height())
                m.rect.setHeight(need);
            height = std::max(height, m.rect.bottom());
        }
        texts.push_back(std::move(m));
    }
    // This runs after the final height is known, so MaxHeight texts reach the bottom of the
    // tallest stretch; their bottom never moves up.
    if (band.stretched) {
        for (auto& m : texts) {
            if (m.object->stretch == StretchMode::MaxHeight)
                m.rect.setBottom(std::max(m.rect.bottom(), height));
        }
    }
    return texts;
}

void BandRenderer::renderText(const MeasuredText& m, std::vector<Primitive>& out)
{
    const ReportObject& o = *m.object;
    // The frame and fill are drawn even when the text turns out empty.
    addFrameAndFill(o, m.rect, out);
    TextItem t;
    t.rect = m.rect.adjusted(o.gapXmm, o.gapYmm, -o.gapXmm, -o.gapYmm);
    t.padding = QMarginsF(o.gapXmm, o.gapYmm, o.gapXmm, o.gapYmm);
    t.font = m.compiled->font;
    t.color = o.font.color;
    t.flags = textFlags(o);
    t.rotation = o.rotation;
    // Text is treated as HTML only when the object allows it and the text contains a '<'.
    t.html = o.allowHtml && m.text.contains(QLatin1Char('<'));
    t.text = t.html ? htmlLite(m.text) : m.text;
    if (t.text.isEmpty())
        return;
    // Plain text drawn into its box is cut at the box by the painter itself
    // when it overflows (its flags never ask otherwise), measured as it is
    // laid out for drawing; turned or formatted text is cut here.
    t.clip = o.rotation != 0 || t.html;
    out.emplace_back(std::move(t));
}

void BandRenderer::renderBarcode(const ReportObject& o, std::vector<Primitive>& out)
{
    Compiled& c = compiled(o);
    QString value;
    // The value comes from the first available source: a bound field, then a parsed expression,
    // then the object's text, unless the expression failed to parse. An unknown bound field gives
    // an empty value here with no diagnostic.
    if (!o.dataField.isEmpty() && !o.dataSet.isEmpty()) {
        const auto v = context_.field(o.dataSet, o.dataField);
        value = v ? defaultText(*v) : QString();
    } else if (!c.barcode.isEmpty()) {
        value = evaluateToText(c.barcode, o);
    } else if (!c.barcodeFailed) {
        value = o.text;
    }
    const QRectF rect = o.geometry.normalized();
    addFrameAndFill(o, rect, out);
    // A blank value leaves only the frame and fill.
    if (value.trimmed().isEmpty())
        return;
    addBarcode(o, value, c.font, out, diag_);
}

void BandRenderer::renderPicture(const ReportObject& o, std::vector<Primitive>& out)
{
    Compiled& c = compiled(o);
    const QRectF rect = o.geometry.normalized();
    addFrameAndFill(o, rect, out);
    // A picture that failed to decode, or that is absent, leaves only the frame and fill.
    if (!c.image && !c.svg)
        return;
    ImageItem img;
    img.rect = rect;
    img.image = c.image;
    img.svg = c.svg;
    img.keepAspect = o.keepAspect;
    img.center = o.center;
    img.stretched = o.stretched;
    out.emplace_back(std::move(img));
}

void BandRenderer::renderLine(const ReportObject& o, std::vector<Primitive>& out)
{
    const QRectF g = o.geometry;
    // The raw geometry is used, so a negative width or height keeps the line's direction. A line
    // that is not diagonal is horizontal when it is at least as wide as tall: 30 by 2 mm from
    // (0,0) ends at (30,0).
    const QPointF end = o.diagonal                                    ? g.bottomRight()
                        : std::abs(g.width()) >= std::abs(g.height()) ? QPointF(g.right(), g.top())
                                                                      : QPointF(g.left(), g.bottom());
    // Pen widths are raised to at least 0.05 mm so a zero-width frame still draws a visible line.
    out.emplace_back(LineItem{QLineF(g.topLeft(), end), std::max(o.frame.widthMm, 0.05), o.frame.color});
}

void BandRenderer::renderShape(const ReportObject& o, std::vector<Primitive>& out)
{
    ShapeItem s;
    s.rect = o.geometry.normalized();
    s.penMm = std::max(o.frame.widthMm, 0.05);
    s.pen = o.frame.color;
    s.fill = o.fill;
    s.radiusMm = o.curveMm;
    const QString& k = o.shape;
    // Any name not listed, including an empty one, draws a rectangle.
    s.shape = k == QLatin1String("skRoundRectangle") ? ShapeItem::Shape::RoundRectangle
              : k == QLatin1String("skEllipse")      ? ShapeItem::Shape::Ellipse
              : k == QLatin1String("skTriangle")     ? ShapeItem::Shape::Triangle
              : k == QLatin1String("skDiamond")      ? ShapeItem::Shape::Diamond
              : k == QLatin1String("skDiagonal1")    ? ShapeItem::Shape::Diagonal1
              : k == QLatin1String("skDiagonal2")    ? ShapeItem::Shape::Diagonal2
                                                     : ShapeItem::Shape::Rectangle;
    out.emplace_back(s);
}

} // namespace zk::report

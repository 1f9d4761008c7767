/*
 * Builds and draws the editor's picture of one template page. update() stacks the bands down the
 * printable area to the right of a gutter. It lays each band out on its own through the report
 * engine in layoutBand, and keeps that layout in a cache keyed by the band's XML node until
 * bandChanged or allChanged drops it. It also records each object's rect for hit testing. render()
 * and paint() then draw the gutter, paper, margins, band fills and captions, each band's prepared
 * items and dotted object outlines, while the lookup methods answer from the state left by the
 * last update() call.
 */
#include "report/screens/designview.h"

#include "report/layoutengine.h"
#include "report/pagepainter.h"
#include "report/templateedit.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zk::report {
namespace {

// Colours of the design marks, never printed.
const QColor kBandFill(240, 245, 252);
const QColor kBandLine(170, 185, 210);
const QColor kMarginLine(200, 200, 200);
const QColor kGutterText(70, 80, 100);
const QColor kObjectOutline(120, 150, 200);

// Whether a band has a row to draw: its own dataset holds one, or, for a
// band of no dataset, any registered dataset does.
bool bandHasRow(const Band& band, const DataSourceSet& data)
{
    // A band bound to a dataset looks only at that one; when find gives no source, the band counts
    // as having no row.
    if (!band.dataSet.isEmpty()) {
        const auto source = data.find(band.dataSet);
        return source && source->rowCount() > 0;
    }
    // A band with no dataset of its own counts as having a row as soon as any registered dataset
    // holds one, so with none registered it has none.
    for (const QString& name : data.names())
        if (const auto source = data.find(name); source && source->rowCount() > 0)
            return true;
    return false;
}

// With no row, a field or an expression would draw as nothing: the object
// shows what it is made of instead, as written in the template.
void showAsWritten(ReportObject& o)
{
    QString written;
    // A bound field needs both its dataset and its field name, and takes precedence over the
    // object's own text or expression: it becomes the field reference TemplateEdit::fieldText
    // builds.
    if (!o.dataField.isEmpty() && !o.dataSet.isEmpty())
        written = TemplateEdit::fieldText(o.dataSet, o.dataField);
    if (o.kind == ReportObject::Kind::Text) {
        if (written.isEmpty())
            written = o.text;
    } else if (o.kind == ReportObject::Kind::Barcode) {
        // A barcode with neither a field nor an expression keeps its fixed code and stays a
        // barcode; otherwise it turns into a centred text showing its source.
        if (written.isEmpty())
            written = o.expression.trimmed();
        // A fixed code draws as it prints.
        if (written.isEmpty())
            return;
        o.kind = ReportObject::Kind::Text;
        o.alignment = Qt::AlignCenter;
    } else {
        // Every kind other than text and barcode is left as it is.
        return;
    }
    // All bindings and formatting are cleared so the written text prints literally: no field
    // lookup, no expression or HTML handling, the default format, and zeros shown.
    o.text = written;
    o.dataField.clear();
    o.dataSet.clear();
    o.allowExpressions = false;
    o.allowHtml = false;
    o.format = DisplayFormat{};
    o.hideZeros = false;
}

} // namespace

// A value outside the listed kinds gives an empty string.
QString bandKindName(Band::Kind kind)
{
    switch (kind) {
    case Band::Kind::ReportTitle:
        return QStringLiteral("Título do relatório");
    case Band::Kind::ReportSummary:
        return QStringLiteral("Sumário");
    case Band::Kind::PageHeader:
        return QStringLiteral("Cabeçalho de página");
    case Band::Kind::PageFooter:
        return QStringLiteral("Rodapé de página");
    case Band::Kind::MasterData:
        return QStringLiteral("Dados");
    case Band::Kind::DetailData:
        return QStringLiteral("Detalhe");
    case Band::Kind::SubdetailData:
        return QStringLiteral("Subdetalhe");
    case Band::Kind::Header:
        return QStringLiteral("Cabeçalho");
    case Band::Kind::Footer:
        return QStringLiteral("Rodapé");
    case Band::Kind::GroupHeader:
        return QStringLiteral("Cabeçalho de grupo");
    case Band::Kind::GroupFooter:
        return QStringLiteral("Rodapé de grupo");
    case Band::Kind::Child:
        return QStringLiteral("Filha");
    case Band::Kind::ColumnHeader:
        return QStringLiteral("Cabeçalho de coluna");
    case Band::Kind::ColumnFooter:
        return QStringLiteral("Rodapé de coluna");
    }
    return {};
}

PreparedPage DesignView::layoutBand(const ReportPage& page, const Band& band, const DataSourceSet& data,
                                    Diagnostics& diagnostics) const
{
    // The band alone on a roll as wide as the page: printed once, at its
    // design height, every object shown.
    ReportTemplate one;
    ReportPage alone;
    alone.name = page.name;
    alone.paperWidthMm = page.paperWidthMm;
    // The paper is exactly the band's height, at least 1 mm, so a band of height 0 still lays out
    // on a 1 mm page.
    alone.paperHeightMm = std::max(1.0, band.heightMm);
    alone.leftMarginMm = page.leftMarginMm;
    alone.rightMarginMm = page.rightMarginMm;
    // With no top margin the band's items start at y 0, which paint() relies on when it translates
    // them to the band's top.
    alone.topMarginMm = 0;
    alone.bottomMarginMm = 0;
    alone.endlessHeight = true;
    Band copy = band;
    // The copy prints as a title, once, whatever its kind; position, stretching, page break, child
    // band and columns are reset so only this band's own content is placed.
    copy.kind = Band::Kind::ReportTitle;
    copy.topMm = 0;
    copy.stretched = false;
    copy.startNewPage = false;
    copy.visible = true;
    copy.childName.clear();
    copy.columns = 1;
    // The row check runs on the original band; when it fails, every object is rewritten to show
    // its source.
    const bool hasRow = bandHasRow(band, data);
    for (auto& o : copy.objects) {
        o.visible = true;
        if (!hasRow)
            showAsWritten(o);
    }
    alone.bands.push_back(std::move(copy));
    one.pages.push_back(std::move(alone));
    LayoutOptions options;
    options.printIfEmpty = true;
    options.unfilledAsWritten = true;
    // Pages are capped at 4, and the items of every page produced are merged into the single
    // PreparedPage returned.
    options.limits.maxItemsPerPage = 1000000;
    options.limits.maxPages = 4;
    PreparedPage out;
    // A layout failure goes to diagnostics instead of propagating, and the band then draws with no
    // items.
    try {
        PreparedReport prepared = layoutReport(one, data, diagnostics, options);
        for (auto& p : prepared.pages)
            for (auto& item : p.items)
                out.items.push_back(std::move(item));
    } catch (const std::exception& e) {
        diagnostics.note(QString::fromUtf8(e.what()));
    }
    return out;
}

void DesignView::update(const ReportPage& page, const DataSourceSet& data, Diagnostics& diagnostics)
{
    // The paper starts right of the gutter: a 210 mm page spans x 24 to 234 mm.
    const QRectF paper(kGutterMm, 0, page.paperWidthMm, page.paperHeightMm);
    // Each band was laid out at the page's width and side margins, so a change in the paper or in
    // the printable left edge or width drops every cached layout; a top or bottom margin change
    // alone keeps them.
    if (paper != paper_ || printable_.left() != paper.left() + page.leftMarginMm ||
        printable_.width() != paper.width() - page.leftMarginMm - page.rightMarginMm)
        cache_.clear();
    paper_ = paper;
    // Sizes are clamped to zero when the margins exceed the paper.
    printable_ = QRectF(paper.left() + page.leftMarginMm, page.topMarginMm,
                        std::max(0.0, paper.width() - page.leftMarginMm - page.rightMarginMm),
                        std::max(0.0, paper.height() - page.topMarginMm - page.bottomMarginMm));
    // Bands marked by bandChanged lose their layout here, before the loop looks the cache up.
    for (const void* key : stale_)
        cache_.remove(key);
    stale_.clear();

    bands_.clear();
    objects_.clear();
    // Only layouts of bands still on the page go into kept, which then replaces the cache, so
    // layouts of removed bands are dropped.
    QHash<const void*, PreparedPage> kept;
    double bottom = printable_.top();
    for (const auto& band : page.bands) {
        // At the design place, below the band before when they overlap.
        const double top = std::max(printable_.top() + band.topMm, bottom);
        BandPicture picture;
        picture.node = band.node;
        picture.rect = QRectF(printable_.left(), top, printable_.width(), band.heightMm);
        picture.visible = band.visible;
        picture.caption = band.name + QLatin1Char('\n') + bandKindName(band.kind);
        if (!band.dataSet.isEmpty())
            picture.caption += QLatin1Char('\n') + band.dataSet;
        // The key is the band node's internal pointer, the same one bandChanged stores.
        const void* key = band.node.internal_object();
        auto cached = cache_.find(key);
        picture.page =
            cached != cache_.end() ? std::move(*cached) : layoutBand(page, band, data, diagnostics);
        // The layout is copied into kept, so both the picture and the next cache hold it.
        kept.insert(key, picture.page);
        for (const auto& o : band.objects) {
            Qt::Orientations sides;
            const QRectF g = o.geometry;
            if (g.width() >= 0 && g.height() >= 0) {
                const bool line = o.kind == ReportObject::Kind::Line;
                if (!line || g.width() > 0)
                    sides |= Qt::Horizontal;
                if (!line || g.height() > 0)
                    sides |= Qt::Vertical;
            }
            // The normalized geometry is moved from band-relative to picture mm by the band's top
            // left, which is also stored as the origin objectOrigin returns.
            objects_.push_back({o.node, g.normalized().translated(picture.rect.topLeft()),
                                picture.rect.topLeft(), sides, o.kind == ReportObject::Kind::Line});
        }
        bottom = picture.rect.bottom();
        bands_.push_back(std::move(picture));
    }
    cache_ = std::move(kept);
    // The picture spans gutter plus paper in width and, in height, the larger of the paper and the
    // last band plus the bottom margin.
    size_ = QSizeF(paper.right(), std::max(paper.bottom(), bottom + page.bottomMarginMm));
}

QRectF DesignView::bandRect(const pugi::xml_node& band) const
{
    // Linear scans over the last update(); an unknown node gives an empty rect.
    for (const auto& b : bands_)
        if (b.node == band)
            return b.rect;
    return {};
}

QRectF DesignView::objectRect(const pugi::xml_node& object) const
{
    for (const auto& o : objects_)
        if (o.node == object)
            return o.rect;
    return {};
}

QPointF DesignView::objectOrigin(const pugi::xml_node& object) const
{
    for (const auto& o : objects_)
        if (o.node == object)
            return o.origin;
    return {};
}

// An unknown node gives no sides, so it cannot be resized.
Qt::Orientations DesignView::resizable(const pugi::xml_node& object) const
{
    for (const auto& o : objects_)
        if (o.node == object)
            return o.resizable;
    return {};
}

QPointF DesignView::keptOnPaper(const QRectF& rect, QPointF delta) const
{
    const QRectF paper = paperRect();
    // Never further off the paper than it already is (a template may hold
    // objects outside it).
    const auto keep = [](double d, double low, double high, double lowLimit, double highLimit) {
        // Each axis lets delta reach at most the paper edge, and a side already off the paper gets
        // bound 0, so it may stay or come back but go no further. With rect x 30..50 on paper
        // 24..234, delta x is clamped to [-6, 184]; with rect left at 20 the lower bound becomes
        // 0.
        return std::clamp(d, std::min(0.0, lowLimit - low), std::max(0.0, highLimit - high));
    };
    delta.setX(keep(delta.x(), rect.left(), rect.right(), paper.left(), paper.right()));
    delta.setY(keep(delta.y(), rect.top(), rect.bottom(), paper.top(), paper.bottom()));
    return delta;
}

pugi::xml_node DesignView::hit(const QPointF& mm) const
{
    // A line has no area: it is hit within half a millimetre.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        if (it->rect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(mm))
            return it->node;
    // A band is hit inside its rect or on its caption in the gutter at the same height.
    for (const auto& b : bands_)
        if (b.rect.contains(mm) || QRectF(0, b.rect.top(), kGutterMm, b.rect.height()).contains(mm))
            return b.node;
    return {};
}

QImage DesignView::render(double pixelsPerMm) const
{
    // A long roll is drawn coarser rather than asking for gigabytes.
    const double maxSide = 16000;
    // Scale is pixels per mm, capped so neither side passes 16000 pixels: a 5000 mm roll asked at
    // 4 px/mm drops to 3.2.
    const double scale = std::min(
        {pixelsPerMm, maxSide / std::max(1.0, size_.width()), maxSide / std::max(1.0, size_.height())});
    QImage image(std::max(1, static_cast<int>(std::ceil(size_.width() * scale))),
                 std::max(1, static_cast<int>(std::ceil(size_.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Pixels per mm times 25.4 gives the dots per inch setMillimetreUnits takes.
    const double dpi = scale * 25.4;
    setMillimetreUnits(p, dpi, dpi);
    paint(p);
    p.end();
    return image;
}

void DesignView::paint(QPainter& p) const
{
    // Converts a rect in mm to the painter's units.
    const auto u = [](const QRectF& mm) {
        return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                      mm.height() * kUnitsPerMm);
    };
    p.fillRect(u(QRectF(0, 0, kGutterMm, size_.height())), QColor(225, 228, 232));
    p.fillRect(u(QRectF(paper_.left(), 0, paper_.width(), size_.height())), Qt::white);
    // Width 0 with a cosmetic pen draws one device pixel wide at any zoom.
    QPen dashed(kMarginLine, 0, Qt::DashLine);
    dashed.setCosmetic(true);
    p.setPen(dashed);
    p.drawRect(u(printable_));
    QFont captionFont(QStringLiteral("Noto Sans"));
    captionFont.setPixelSize(static_cast<int>(2.2 * kUnitsPerMm));
    p.setFont(captionFont);
    for (const auto& b : bands_) {
        // A hidden band keeps its place but is filled grey.
        p.fillRect(u(b.rect), b.visible ? kBandFill : QColor(235, 235, 235));
        QPen line(kBandLine, 0);
        line.setCosmetic(true);
        p.setPen(line);
        p.drawLine(u(b.rect).bottomLeft(), u(b.rect).bottomRight());
        p.setPen(kGutterText);
        // The caption box is at least 8 mm tall, so a thin band's name still has room.
        p.drawText(u(QRectF(1, b.rect.top(), kGutterMm - 2, std::max(b.rect.height(), 8.0))),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, b.caption);
        p.save();
        // The band was laid out on a page whose left edge is the paper's.
        p.translate(paper_.left() * kUnitsPerMm, b.rect.top() * kUnitsPerMm);
        paintPage(p, b.page);
        p.restore();
    }
    // Every object's place, also of one that draws nothing (an empty field,
    // a text without frame), so that the model can be seen and picked.
    QPen outline(kObjectOutline, 0, Qt::DotLine);
    outline.setCosmetic(true);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    // Lines draw as themselves and get no outline.
    for (const auto& o : objects_)
        if (!o.line)
            p.drawRect(u(o.rect));
}

} // namespace zk::report

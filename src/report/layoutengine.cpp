#include "report/layoutengine.h"

#include "core/base/clock.h"
#include "report/displayformat.h"
#include "report/expression.h"
#include "report/fonts.h"
#include "report/formatting.h"
#include "report/objectprimitives.h"
#include "report/picture.h"

#include <QHash>
#include <cmath>
#include <functional>
#include <map>

namespace zk::report {
namespace {

struct LimitReached
{
};

// An object's expressions, parsed once per preparation.
struct CompiledObject
{
    const ReportObject* object = nullptr;
    std::vector<TextPart> parts;
    std::vector<Expression> expressions; // parallel to parts (empty for literals)
    std::vector<bool> partFailed;
    Expression barcode;
    bool barcodeFailed = false;
    QFont font;
    std::shared_ptr<const QImage> image;
    std::shared_ptr<const QByteArray> svg;
};

struct BandInstance
{
    double height = 0;
    std::vector<Primitive> items;
};

struct AggregateScope
{
    const Band* band = nullptr;
    QString dataSet;
    int first = 0;
    int last = -1;
};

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

class Engine : public EvalContext
{
public:
    Engine(const ReportTemplate& model, const DataSourceSet& data, Diagnostics& diag,
           const LayoutOptions& options, const QDateTime& now)
        : model_(model), data_(data), diag_(diag), options_(options), now_(now)
    {
        for (const auto& [name, expr] : model.variables)
            variables_.insert(name.toLower(), expr);
    }

    PreparedReport run(int totalPages)
    {
        totalPages_ = totalPages;
        PreparedReport out;
        out.copies = model_.copies;
        out.title = model_.title;
        pages_ = &out.pages;
        try {
            for (const auto& page : model_.pages) {
                if (!page.visible)
                    continue;
                runPage(page);
            }
        } catch (const LimitReached&) {
            out.truncated = true;
            if (!pages_->empty() && current_ == &pages_->back())
                current_ = nullptr;
        }
        if (!printIfEmptyOk())
            out.pages.clear();
        return out;
    }

    bool usesTotalPages() const
    {
        for (const auto& page : model_.pages)
            for (const auto& band : page.bands)
                for (const auto& o : band.objects)
                    if (o.text.contains(QLatin1String("TotalPages#"), Qt::CaseInsensitive))
                        return true;
        return false;
    }

    // EvalContext
    std::optional<QVariant> field(const QString& dataSet, const QString& fieldName) override
    {
        auto ds = data_.find(dataSet);
        if (!ds)
            return std::nullopt;
        const int f = ds->fieldIndex(fieldName);
        if (f < 0)
            return std::nullopt;
        const int row = rows_.value(dataSet.toLower(), 0);
        if (row < 0 || row >= ds->rowCount())
            return QVariant();
        return ds->value(row, f);
    }

    std::optional<QVariant> variable(const QString& name, int depth) override
    {
        const QString lower = name.toLower();
        if (lower == QLatin1String("page") || lower == QLatin1String("page#"))
            return static_cast<qlonglong>(pageNumber_);
        if (lower == QLatin1String("totalpages#") || lower == QLatin1String("totalpages"))
            return static_cast<qlonglong>(totalPages_ > 0 ? totalPages_ : pageNumber_);
        if (lower == QLatin1String("line"))
            return static_cast<qlonglong>(line_);
        if (lower == QLatin1String("line#"))
            return static_cast<qlonglong>(lineTotal_);
        const auto it = variables_.constFind(lower);
        if (it != variables_.cend()) {
            auto parsed = parsedVariables_.find(lower);
            if (parsed == parsedVariables_.end())
                parsed = parsedVariables_.emplace(lower, Expression::parse(*it)).first;
            return parsed->second.evaluate(*this, depth);
        }
        if (lower == QLatin1String("date"))
            return now_.date();
        if (lower == QLatin1String("time"))
            return now_.time();
        return std::nullopt;
    }

    bool forEachAggregateRow(const QString& bandName, const std::function<void()>& body) override
    {
        AggregateScope scope;
        if (!bandName.isEmpty()) {
            const Band* band = findBand(bandName);
            if (!band || !band->isData())
                return false;
            scope.band = band;
            scope.dataSet = band->dataSet;
            scope.first = 0;
            scope.last = rowCountOf(*band) - 1;
        } else if (!scopes_.empty()) {
            scope = scopes_.back();
        } else {
            return true; // no rows to run over
        }
        const QString key = scope.dataSet.toLower();
        const bool had = rows_.contains(key);
        const int saved = rows_.value(key, 0);
        const int last = std::min(scope.last, scope.first + 1000000);
        for (int r = scope.first; r <= last; ++r) {
            rows_[key] = r;
            body();
        }
        if (had)
            rows_[key] = saved;
        else
            rows_.remove(key);
        return true;
    }

    QDateTime now() const override { return now_; }

private:
    const Band* findBand(const QString& name) const
    {
        for (const auto& page : model_.pages)
            for (const auto& band : page.bands)
                if (band.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &band;
        return nullptr;
    }

    int rowCountOf(const Band& band)
    {
        if (band.dataSet.isEmpty())
            return band.rowCount;
        auto ds = data_.find(band.dataSet);
        if (!ds) {
            diag_.note(QStringLiteral("Conjunto de dados desconhecido: %1").arg(band.dataSet));
            return 0;
        }
        return ds->rowCount();
    }

    bool printIfEmptyOk() const { return options_.printIfEmpty || anyDataRows_; }

    // ---- compiling -------------------------------------------------------

    CompiledObject& compiled(const ReportObject& o)
    {
        auto it = compiled_.find(&o);
        if (it != compiled_.end())
            return it->second;
        CompiledObject c;
        c.object = &o;
        c.font = makeFont(o.font);
        if (o.kind == ReportObject::Kind::Text) {
            if (o.allowExpressions)
                c.parts = splitTemplateText(o.text, o.openDelimiter, o.closeDelimiter);
            else
                c.parts.push_back({o.text, {}, false});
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

    // ---- values ------------------------------------------------------------

    QString evaluateToText(const Expression& e, const ReportObject& o)
    {
        try {
            return defaultText(e.evaluate(*this));
        } catch (const ExpressionError& err) {
            diag_.note(QStringLiteral("%1: %2").arg(o.name, QString::fromUtf8(err.what())));
            return {};
        }
    }

    // Objects bound to a dataset field with no format of their own show the
    // field's display pattern; kept in one place so the rule is easy to flip.
    DisplayFormat fieldFormat(const ReportObject& o)
    {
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

    QString objectText(CompiledObject& c)
    {
        const ReportObject& o = *c.object;
        if (!o.dataField.isEmpty() && !o.dataSet.isEmpty()) {
            const auto v = field(o.dataSet, o.dataField);
            if (!v) {
                diag_.note(QStringLiteral("Campo desconhecido: %1.\"%2\"").arg(o.dataSet, o.dataField));
                return {};
            }
            if (o.hideZeros && isNumeric(*v) && v->toDouble() == 0)
                return {};
            // A text object shows at most 64 KB, whatever the data holds.
            return applyDisplayFormat(*v, fieldFormat(o)).left(kMaxExpressionLength);
        }
        QString out;
        const bool formatted = o.format.kind != DisplayFormat::Kind::None;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const auto& part = c.parts[i];
            if (!part.isExpression) {
                out += part.literal;
                continue;
            }
            if (c.partFailed[i])
                continue;
            try {
                const QVariant v = c.expressions[i].evaluate(*this);
                if (o.hideZeros && isNumeric(v) && v.toDouble() == 0)
                    continue;
                // Values are inserted as text and never evaluated again.
                out += formatted ? applyDisplayFormat(v, o.format) : defaultText(v);
            } catch (const ExpressionError& err) {
                diag_.note(QStringLiteral("%1: %2").arg(o.name, QString::fromUtf8(err.what())));
            }
            if (out.size() > kMaxExpressionLength)
                break;
        }
        out.truncate(kMaxExpressionLength);
        return out;
    }

    // ---- objects into primitives ----------------------------------------

    // Renders a band's objects; the result's height includes stretching.
    BandInstance renderBand(const Band& band)
    {
        BandInstance bi;
        bi.height = band.heightMm;
        struct Pending
        {
            const ReportObject* o;
            CompiledObject* c;
            QString text;
            QRectF rect;
        };
        std::vector<Pending> texts;
        // First pass: text sizes, to know how far the band stretches.
        for (const auto& o : band.objects) {
            if (!o.visible || o.kind != ReportObject::Kind::Text)
                continue;
            CompiledObject& c = compiled(o);
            Pending p{&o, &c, objectText(c), o.geometry.normalized()};
            if (o.autoWidth && o.rotation == 0) {
                const double w = textWidthMm(c.font, p.text) + 2 * o.gapXmm;
                if (o.alignment & Qt::AlignRight)
                    p.rect.setLeft(p.rect.right() - w);
                else if (o.alignment & Qt::AlignHCenter)
                    p.rect = QRectF(p.rect.center().x() - w / 2, p.rect.top(), w, p.rect.height());
                else
                    p.rect.setWidth(w);
            }
            if (o.stretch != StretchMode::None && band.stretched && o.rotation == 0 && !p.text.isEmpty()) {
                const double need =
                    textHeightMm(c.font,
                                 o.allowHtml
                                     ? QString(p.text).remove(QRegularExpression(QStringLiteral("<[^>]*>")))
                                     : p.text,
                                 p.rect.width() - 2 * o.gapXmm, textFlags(o)) +
                    2 * o.gapYmm;
                if (need > p.rect.height())
                    p.rect.setHeight(need);
                bi.height = std::max(bi.height, p.rect.bottom());
            }
            texts.push_back(std::move(p));
        }
        if (band.stretched) {
            for (auto& p : texts) {
                if (p.o->stretch == StretchMode::MaxHeight)
                    p.rect.setBottom(std::max(p.rect.bottom(), bi.height));
            }
        }
        size_t nextText = 0;
        for (const auto& o : band.objects) {
            if (!o.visible)
                continue;
            switch (o.kind) {
            case ReportObject::Kind::Text: {
                const Pending& p = texts[nextText++];
                addFrameAndFill(o, p.rect, bi.items);
                TextItem t;
                t.rect = p.rect.adjusted(o.gapXmm, o.gapYmm, -o.gapXmm, -o.gapYmm);
                t.font = p.c->font;
                t.color = o.font.color;
                t.flags = textFlags(o);
                t.rotation = o.rotation;
                t.html = o.allowHtml && p.text.contains(QLatin1Char('<'));
                t.text = t.html ? htmlLite(p.text) : p.text;
                if (!t.text.isEmpty()) {
                    if (o.rotation == 0 && !t.html) {
                        const double need = textHeightMm(t.font, t.text, t.rect.width(), t.flags);
                        t.clip = need > t.rect.height() + 0.01;
                    } else {
                        t.clip = true;
                    }
                    bi.items.emplace_back(std::move(t));
                }
                break;
            }
            case ReportObject::Kind::Barcode:
                renderBarcode(o, bi.items);
                break;
            case ReportObject::Kind::Picture: {
                CompiledObject& c = compiled(o);
                const QRectF rect = o.geometry.normalized();
                addFrameAndFill(o, rect, bi.items);
                if (c.image || c.svg) {
                    ImageItem img;
                    img.rect = rect;
                    img.image = c.image;
                    img.svg = c.svg;
                    img.keepAspect = o.keepAspect;
                    img.center = o.center;
                    img.stretched = o.stretched;
                    bi.items.emplace_back(std::move(img));
                }
                break;
            }
            case ReportObject::Kind::Line: {
                const QRectF g = o.geometry;
                QLineF line(g.topLeft(), o.diagonal ? g.bottomRight()
                                                    : (std::abs(g.width()) >= std::abs(g.height())
                                                           ? QPointF(g.right(), g.top())
                                                           : QPointF(g.left(), g.bottom())));
                bi.items.emplace_back(LineItem{line, std::max(o.frame.widthMm, 0.05), o.frame.color});
                break;
            }
            case ReportObject::Kind::Shape: {
                ShapeItem s;
                s.rect = o.geometry.normalized();
                s.penMm = std::max(o.frame.widthMm, 0.05);
                s.pen = o.frame.color;
                s.fill = o.fill;
                s.radiusMm = o.curveMm;
                const QString& k = o.shape;
                s.shape = k == QLatin1String("skRoundRectangle") ? ShapeItem::Shape::RoundRectangle
                          : k == QLatin1String("skEllipse")      ? ShapeItem::Shape::Ellipse
                          : k == QLatin1String("skTriangle")     ? ShapeItem::Shape::Triangle
                          : k == QLatin1String("skDiamond")      ? ShapeItem::Shape::Diamond
                          : k == QLatin1String("skDiagonal1")    ? ShapeItem::Shape::Diagonal1
                          : k == QLatin1String("skDiagonal2")    ? ShapeItem::Shape::Diagonal2
                                                                 : ShapeItem::Shape::Rectangle;
                bi.items.emplace_back(s);
                break;
            }
            }
        }
        return bi;
    }

    void renderBarcode(const ReportObject& o, std::vector<Primitive>& out)
    {
        CompiledObject& c = compiled(o);
        QString value;
        if (!o.dataField.isEmpty() && !o.dataSet.isEmpty()) {
            const auto v = field(o.dataSet, o.dataField);
            value = v ? defaultText(*v) : QString();
        } else if (!c.barcode.isEmpty()) {
            value = evaluateToText(c.barcode, o);
        } else if (!c.barcodeFailed) {
            value = o.text;
        }
        const QRectF rect = o.geometry.normalized();
        addFrameAndFill(o, rect, out);
        if (value.trimmed().isEmpty())
            return;
        addBarcode(o, value, c.font, out, diag_);
    }

    // ---- pages ------------------------------------------------------------

    double printableHeight() const
    {
        return page_->paperHeightMm - page_->topMarginMm - page_->bottomMarginMm;
    }
    double printableWidth() const { return page_->paperWidthMm - page_->leftMarginMm - page_->rightMarginMm; }

    double pageColumnWidth() const
    {
        if (page_->columns <= 1)
            return printableWidth();
        return page_->columnWidthMm > 0 ? page_->columnWidthMm : printableWidth() / page_->columns;
    }

    const Band* bandOfKind(Band::Kind kind) const
    {
        for (const auto& b : page_->bands)
            if (b.kind == kind && b.visible)
                return &b;
        return nullptr;
    }

    const Band* childOf(const Band& band) const
    {
        if (band.childName.isEmpty())
            return nullptr;
        for (const auto& b : page_->bands)
            if (b.kind == Band::Kind::Child && b.name.compare(band.childName, Qt::CaseInsensitive) == 0)
                return &b;
        return nullptr;
    }

    double footerHeight()
    {
        const Band* footer = bandOfKind(Band::Kind::PageFooter);
        return footer ? footer->heightMm : 0;
    }

    void startPage()
    {
        if (static_cast<int>(pages_->size()) >= options_.limits.maxPages) {
            diag_.note(QStringLiteral("Limite de %1 páginas atingido; o relatório foi cortado.")
                           .arg(options_.limits.maxPages));
            throw LimitReached{};
        }
        PreparedPage p;
        p.sizeMm = QSizeF(page_->paperWidthMm, page_->paperHeightMm);
        p.landscape = page_->landscape;
        pages_->push_back(std::move(p));
        current_ = &pages_->back();
        ++pageNumber_;
        y_ = 0;
        column_ = 0;
        const bool first = !firstPageDone_;
        firstPageDone_ = true;
        const Band* title = bandOfKind(Band::Kind::ReportTitle);
        if (first && title && page_->titleBeforeHeader)
            placeFixed(*title);
        const Band* header = bandOfKind(Band::Kind::PageHeader);
        if (header && (!first || header->printOnFirstPage))
            placeFixed(*header);
        if (first && title && !page_->titleBeforeHeader)
            placeFixed(*title);
        if (const Band* ch = bandOfKind(Band::Kind::ColumnHeader))
            placeFixed(*ch);
        bodyTop_ = y_;
    }

    void endPage(bool last)
    {
        if (!current_)
            return;
        if (const Band* cf = bandOfKind(Band::Kind::ColumnFooter))
            placeFixed(*cf);
        const Band* footer = bandOfKind(Band::Kind::PageFooter);
        double contentBottom = y_;
        if (footer && (!last || footer->printOnLastPage)) {
            BandInstance bi = renderBand(*footer);
            const double top = page_->endlessHeight ? y_ : printableHeight() - footer->heightMm;
            put(bi, 0, top);
            contentBottom = top + bi.height;
        }
        if (page_->endlessHeight) {
            // A roll is cut below the last thing printed, also when an object
            // reaches past the bottom of its band.
            double bottom = page_->topMarginMm + contentBottom;
            for (const auto& item : current_->items)
                bottom = std::max(bottom, std::visit(
                                              [](const auto& it) {
                                                  using T = std::decay_t<decltype(it)>;
                                                  if constexpr (std::is_same_v<T, LineItem>)
                                                      return std::max(it.line.y1(), it.line.y2());
                                                  else
                                                      return it.rect.bottom();
                                              },
                                              item));
            current_->sizeMm.setHeight(std::max(10.0, bottom + page_->bottomMarginMm));
        }
        current_ = nullptr;
    }

    void put(BandInstance& bi, double x, double y)
    {
        const double dx = page_->leftMarginMm + x;
        const double dy = page_->topMarginMm + y;
        for (auto& item : bi.items) {
            translate(item, dx, dy);
            current_->items.push_back(std::move(item));
        }
        bi.items.clear();
    }

    // Title, headers and column bands: no page check. Child chains are
    // followed a bounded number of times, so a cycle of children ends.
    void placeFixed(const Band& band, int depth = 0)
    {
        BandInstance bi = renderBand(band);
        put(bi, 0, y_);
        y_ += bi.height;
        if (const Band* child = childOf(band); child && child->visible && depth < 16)
            placeFixed(*child, depth + 1);
    }

    void ensurePage()
    {
        if (!current_)
            startPage();
    }

    void newColumnOrPage()
    {
        if (page_->columns > 1 && column_ + 1 < page_->columns) {
            ++column_;
            y_ = bodyTop_;
            return;
        }
        endPage(false);
        startPage();
    }

    // Places a body band, breaking to a new column or page when it does not
    // fit. A band that moves to a new page is rendered again there, so page
    // numbers in it are those of the page it lands on.
    void placeBody(BandInstance bi, bool startNewPage = false, const Band* rerender = nullptr)
    {
        ensurePage();
        bool moved = false;
        if (startNewPage && y_ > bodyTop_ + 1e-6) {
            newColumnOrPage();
            moved = true;
        }
        if (!page_->endlessHeight) {
            const double limit = printableHeight() - footerHeight();
            if (y_ + bi.height > limit + 1e-6 && y_ > bodyTop_ + 1e-6) {
                newColumnOrPage();
                moved = true;
            }
        }
        if (moved && rerender)
            bi = renderBand(*rerender);
        put(bi, column_ * pageColumnWidth(), y_);
        y_ += bi.height;
    }

    void placeBand(const Band& band, int depth = 0)
    {
        if (!band.visible)
            return;
        placeBody(renderBand(band), band.startNewPage, &band);
        if (const Band* child = childOf(band); child && depth < 16)
            placeBand(*child, depth + 1);
    }

    void countRow()
    {
        if (++rowsUsed_ > options_.limits.maxRows) {
            diag_.note(QStringLiteral("Limite de %1 linhas atingido; o relatório foi cortado.")
                           .arg(options_.limits.maxRows));
            throw LimitReached{};
        }
    }

    struct DataPlan
    {
        const Band* data = nullptr;
        const Band* header = nullptr;
        const Band* footer = nullptr;
        std::vector<const Band*> groupHeaders; // outer to inner
        std::vector<const Band*> groupFooters; // outer to inner
    };

    std::vector<DataPlan> planData() const
    {
        std::vector<DataPlan> plans;
        const auto& bands = page_->bands;
        for (size_t i = 0; i < bands.size(); ++i) {
            if (!bands[i].isData())
                continue;
            DataPlan plan;
            plan.data = &bands[i];
            for (size_t j = i; j-- > 0;) {
                const Band& b = bands[j];
                if (b.kind == Band::Kind::GroupHeader)
                    plan.groupHeaders.insert(plan.groupHeaders.begin(), &b);
                else if (b.kind == Band::Kind::Header && !plan.header)
                    plan.header = &b;
                else if (b.kind != Band::Kind::Child && b.kind != Band::Kind::PageHeader &&
                         b.kind != Band::Kind::PageFooter && b.kind != Band::Kind::ReportTitle &&
                         b.kind != Band::Kind::ColumnHeader)
                    break;
            }
            std::vector<const Band*> footers;
            for (size_t j = i + 1; j < bands.size(); ++j) {
                const Band& b = bands[j];
                if (b.kind == Band::Kind::GroupFooter)
                    footers.push_back(&b);
                else if (b.kind == Band::Kind::Footer && !plan.footer)
                    plan.footer = &b;
                else if (b.kind != Band::Kind::Child && b.kind != Band::Kind::PageFooter &&
                         b.kind != Band::Kind::ColumnFooter)
                    break;
            }
            // Footers appear inner first below the data band.
            std::reverse(footers.begin(), footers.end());
            plan.groupFooters = footers;
            plans.push_back(std::move(plan));
        }
        return plans;
    }

    void runData(const DataPlan& plan)
    {
        const Band& band = *plan.data;
        if (!band.visible)
            return;
        const int rows = rowCountOf(band);
        if (rows <= 0)
            return;
        anyDataRows_ = true;
        const QString key = band.dataSet.toLower();
        const int cols = std::max(1, band.columns);
        const double colWidth = band.columnWidthMm > 0 ? band.columnWidthMm : pageColumnWidth() / cols;
        const size_t groups = plan.groupHeaders.size();
        std::vector<Expression> conditions(groups);
        std::vector<QString> keys(groups);
        std::vector<int> groupStart(groups, 0);
        for (size_t g = 0; g < groups; ++g) {
            try {
                conditions[g] = Expression::parse(plan.groupHeaders[g]->condition);
            } catch (const ExpressionError& e) {
                diag_.note(
                    QStringLiteral("%1: %2").arg(plan.groupHeaders[g]->name, QString::fromUtf8(e.what())));
            }
        }
        scopes_.push_back({&band, band.dataSet, 0, rows - 1});
        line_ = 0;
        if (plan.header)
            placeBand(*plan.header);

        BandInstance row;
        int inRow = 0;
        auto flushRow = [&] {
            if (inRow > 0) {
                placeBody(std::move(row), band.startNewPage);
                row = BandInstance();
                inRow = 0;
            }
        };
        auto closeGroups = [&](size_t from, int lastRow) {
            flushRow();
            for (size_t g = groups; g-- > from;) {
                if (g < plan.groupFooters.size()) {
                    rows_[key] = lastRow;
                    scopes_.push_back({&band, band.dataSet, groupStart[g], lastRow});
                    placeBand(*plan.groupFooters[g]);
                    scopes_.pop_back();
                }
            }
        };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                countRow();
            rows_[key] = r;
            if (groups > 0) {
                size_t changed = groups;
                std::vector<QString> now(groups);
                for (size_t g = 0; g < groups; ++g) {
                    try {
                        now[g] =
                            conditions[g].isEmpty() ? QString() : defaultText(conditions[g].evaluate(*this));
                    } catch (const ExpressionError& e) {
                        diag_.note(QStringLiteral("%1: %2").arg(plan.groupHeaders[g]->name,
                                                                QString::fromUtf8(e.what())));
                    }
                    if (changed == groups && (r == 0 || now[g] != keys[g]))
                        changed = g;
                }
                if (changed < groups) {
                    if (r > 0)
                        closeGroups(changed, r - 1);
                    rows_[key] = r;
                    for (size_t g = changed; g < groups; ++g) {
                        keys[g] = now[g];
                        groupStart[g] = r;
                        placeBand(*plan.groupHeaders[g]);
                    }
                }
            }
            ++line_;
            ++lineTotal_;
            BandInstance one = renderBand(band);
            if (cols == 1) {
                placeBody(std::move(one), band.startNewPage && r > 0, &band);
                if (const Band* child = childOf(band))
                    placeBand(*child);
                continue;
            }
            // Columns of a data band fill across, then down.
            const double dx = inRow * colWidth + inRow * band.columnGapMm;
            for (auto& item : one.items) {
                translate(item, dx, 0);
                row.items.push_back(std::move(item));
            }
            row.height = std::max(row.height, one.height);
            if (++inRow == cols)
                flushRow();
        }
        flushRow();
        if (groups > 0)
            closeGroups(0, rows - 1);
        rows_[key] = rows - 1;
        if (plan.footer)
            placeBand(*plan.footer);
        scopes_.pop_back();
        lastScope_ = {&band, band.dataSet, 0, rows - 1};
    }

    void runPage(const ReportPage& page)
    {
        page_ = &page;
        firstPageDone_ = false;
        current_ = nullptr;
        startPage();
        for (const auto& plan : planData())
            runData(plan);
        if (const Band* summary = bandOfKind(Band::Kind::ReportSummary)) {
            scopes_.push_back(lastScope_);
            placeBand(*summary);
            scopes_.pop_back();
        }
        endPage(true);
    }

    const ReportTemplate& model_;
    const DataSourceSet& data_;
    Diagnostics& diag_;
    const LayoutOptions& options_;
    QDateTime now_;
    QHash<QString, QString> variables_;
    std::map<QString, Expression> parsedVariables_;
    std::map<const ReportObject*, CompiledObject> compiled_;
    QHash<QString, int> rows_;
    std::vector<AggregateScope> scopes_;
    AggregateScope lastScope_;

    std::vector<PreparedPage>* pages_ = nullptr;
    PreparedPage* current_ = nullptr;
    const ReportPage* page_ = nullptr;
    bool firstPageDone_ = false;
    bool anyDataRows_ = false;
    int pageNumber_ = 0;
    int totalPages_ = 0;
    qint64 line_ = 0;
    qint64 lineTotal_ = 0;
    qint64 rowsUsed_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;
    int column_ = 0;
};

} // namespace

PreparedReport layoutReport(const ReportTemplate& model, const DataSourceSet& data, Diagnostics& diagnostics,
                            const LayoutOptions& options)
{
    const QDateTime now = Clock::now();
    Engine first(model, data, diagnostics, options, now);
    PreparedReport out = first.run(0);
    if (first.usesTotalPages() && !out.pages.empty()) {
        // Totals are known only after a first pass.
        Engine second(model, data, diagnostics, options, now);
        out = second.run(static_cast<int>(out.pages.size()));
    }
    return out;
}

} // namespace zk::report

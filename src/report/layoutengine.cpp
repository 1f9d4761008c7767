/*
 * Lays a report template out into pages. Engine is the EvalContext that expressions read fields,
 * variables and aggregates through. It walks each visible page's data plans, renders bands through
 * BandRenderer and places them with a running vertical cursor, breaking to new columns or pages,
 * and hands each finished PreparedPage to an IPageSink. Before any page exists it estimates the
 * rows and objects to print and refuses jobs past the bounds. When the template shows the total
 * page count, layoutReport runs a first pass into PageCounter, then lays the report out again
 * knowing the total.
 */
#include "report/layoutengine.h"

#include "core/base/clock.h"
#include "report/bandrenderer.h"
#include "report/dataplan.h"
#include "report/expression.h"
#include "report/formatting.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace zk::report {
namespace {

// The rows first..last (inclusive) of one dataset that an aggregate runs over. The defaults (0,
// -1) make an empty range, so a loop over it never runs.
struct AggregateScope
{
    const Band* band = nullptr;
    QString dataSet;
    int first = 0;
    int last = -1;
};

using Plans = std::vector<std::unique_ptr<DataPlan>>;

// Child chains are followed this many times at most, so a cycle of children
// ends.
constexpr int kMaxChildDepth = 16;

// Lowest point any primitive reaches, in mm.
double bottomOf(const Primitive& item)
{
    // Lines carry no rectangle, so their lowest point is the larger y of the two endpoints; every
    // other primitive uses its rect's bottom.
    return std::visit(
        [](const auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, LineItem>)
                return std::max(it.line.y1(), it.line.y2());
            else
                return it.rect.bottom();
        },
        item);
}

// Holds the whole state of one layout pass. Page numbers and the report-wide line count are never
// reset, so each pass needs a new Engine.
class Engine : public EvalContext
{
public:
    // Variable names are stored in lower case so lookups ignore case. plans_ gets one entry per
    // page of the model, at the same index, built once for the whole pass.
    Engine(const ReportTemplate& model, const DataSourceSet& data, Diagnostics& diag,
           const LayoutOptions& options, const QDateTime& now, IPageSink& sink)
        : model_(model), data_(data), diag_(diag), options_(options), now_(now), sink_(sink),
          renderer_(*this, data, diag, options.unfilledAsWritten)
    {
        for (const auto& [name, expr] : model.variables)
            variables_.insert(name.toLower(), expr);
        for (const auto& page : model.pages)
            plans_.push_back(planDataBands(page));
    }

    // Lays every visible page out; returns the number of pages made.
    int run(int totalPages)
    {
        // A total of 0 means unknown, and variable() then answers TotalPages with the current page
        // number.
        totalPages_ = totalPages;
        // May throw LayoutLimitError, and does so before any page reaches the sink.
        refusePastTheBounds();
        if (!options_.printIfEmpty && !hasDataRows())
            return 0;
        for (size_t i = 0; i < model_.pages.size(); ++i) {
            if (model_.pages[i].visible)
                runPage(model_.pages[i], plans_[i]);
        }
        // pageNumber_ counts every page started across all pages of the model, so the result is
        // the report's page count.
        return pageNumber_;
    }

    // Only the text "TotalPages#" asks for the first pass. A template writing just "TotalPages"
    // gets no first pass, so that variable then shows the current page number.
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
        // An unknown dataset or field yields nullopt. A row outside the dataset, as in a dataset
        // with 0 rows, yields an empty QVariant instead.
        DataRef& ref = dataRef(dataSet);
        if (!ref.source)
            return std::nullopt;
        // Field indexes are cached per name, including -1 for a missing field, so each name is
        // looked up once per pass.
        auto f = ref.fields.constFind(fieldName);
        if (f == ref.fields.cend())
            f = ref.fields.insert(fieldName, ref.source->fieldIndex(fieldName));
        if (*f < 0)
            return std::nullopt;
        // A dataset that no data band has positioned yet (read from a title band, say) is read at
        // row 0.
        const int row = rows_.value(ref.source.get(), 0);
        if (row < 0 || row >= ref.source->rowCount())
            return QVariant();
        return ref.source->value(row, *f);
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
        // line restarts for every data band run; line# counts rows across the whole pass.
        if (lower == QLatin1String("line#"))
            return static_cast<qlonglong>(lineTotal_);
        const auto it = variables_.constFind(lower);
        if (it != variables_.cend()) {
            // A variable's expression is parsed on first use and the result kept in
            // parsedVariables_. depth is handed on to the evaluation unchanged.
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

    // A named band runs the body over all of its rows, and returns false when that band is unknown
    // or not a data band. An empty name uses the innermost scope: a group footer's rows, the data
    // band being run, or, in the summary, the last top-level data band. With no scope the body
    // never runs.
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
        // Moving the dataset's current row lets field() inside the body read each row in turn.
        // Afterwards the previous row is put back, or the key removed, so the layout's own
        // position is untouched.
        const RowKey key = dataRef(scope.dataSet).source.get();
        const bool had = rows_.contains(key);
        const int saved = rows_.value(key, 0);
        // At most 1,000,001 rows are visited per call, whatever the scope says.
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
    using RowKey = const IDataSource*;

    // A dataset as expressions name it, with the fields looked up so far:
    // one lookup per name for the whole preparation, none per row.
    struct DataRef
    {
        std::shared_ptr<const IDataSource> source;
        QHash<QString, int> fields;
    };

    // Entries are created on first use and keep a null source for an unknown dataset, so that
    // dataset is looked up only once.
    DataRef& dataRef(const QString& name)
    {
        auto it = refs_.find(name);
        if (it == refs_.end())
            it = refs_.insert(name, {data_.find(name), {}});
        return *it;
    }

    // Searches every page, ignoring case and band kind, and returns the first match.
    const Band* findBand(const QString& name) const
    {
        for (const auto& page : model_.pages)
            for (const auto& band : page.bands)
                if (band.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &band;
        return nullptr;
    }

    // A band with no dataset repeats band.rowCount times. An unknown dataset counts as 0 rows and
    // is noted again on every call; the bound checks and runData each call this.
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

    // ---- bounds known before the first page ---------------------------------

    // What a plan prints: its rows and their objects, and under each row all
    // its details'. Each count saturates just past its bound, so none
    // overflows.
    struct Planned
    {
        qint64 rows = 0;
        qint64 objects = 0;
    };

    // Multiplies without overflow, saturating at cap. If each > cap / count, the product must
    // exceed cap. Example: count 3,000,000, each 5, cap 1,000,001 gives cap / count = 0, so the
    // result is the cap.
    static qint64 times(qint64 count, qint64 each, qint64 cap)
    {
        return count > 0 && each > cap / count ? cap : std::min(count * each, cap);
    }

    // Visible objects a data row's band prints, with its chain of children.
    static qint64 objectsPerRow(const ReportPage& page, const Band& band, qint64 cap)
    {
        // The chain stops at its first invisible band and covers at most kMaxChildDepth + 1 bands.
        qint64 objects = 0;
        const Band* b = &band;
        for (int depth = 0; b && b->visible && depth <= kMaxChildDepth; ++depth) {
            objects += std::count_if(b->objects.begin(), b->objects.end(),
                                     [](const ReportObject& o) { return o.visible; });
            b = childOf(page, *b);
        }
        return std::min(objects, cap);
    }

    // One master row counts itself plus all rows and objects of each detail, since a detail runs
    // over all its rows under every master row. Example: a master of 10 rows with 3 objects, and a
    // detail of 5 rows with 2 objects each. Per row that is 1 + 5 = 6 rows and 3 + 10 = 13
    // objects, giving 60 rows and 130 objects in total. An invisible band counts nothing, its
    // details included.
    Planned planned(const ReportPage& page, const DataPlan& plan)
    {
        if (!plan.data->visible)
            return {};
        const qint64 rowCap = options_.limits.maxRows + 1;
        const qint64 objectCap = options_.limits.maxObjects + 1;
        const qint64 rows = rowCountOf(*plan.data);
        Planned perRow{1, objectsPerRow(page, *plan.data, objectCap)};
        for (const auto& detail : plan.details) {
            const Planned d = planned(page, *detail);
            perRow.rows = std::min(perRow.rows + d.rows, rowCap);
            perRow.objects = std::min(perRow.objects + d.objects, objectCap);
        }
        return {times(rows, perRow.rows, rowCap), times(rows, perRow.objects, objectCap)};
    }

    void refusePastTheBounds()
    {
        // Sums are capped one past each bound, so a total above the bound means the job is over
        // it, without overflowing.
        Planned total;
        for (size_t i = 0; i < model_.pages.size(); ++i) {
            if (!model_.pages[i].visible)
                continue;
            for (const auto& plan : plans_[i]) {
                const Planned p = planned(model_.pages[i], *plan);
                total.rows = std::min(total.rows + p.rows, options_.limits.maxRows + 1);
                total.objects = std::min(total.objects + p.objects, options_.limits.maxObjects + 1);
            }
        }
        if (total.rows > options_.limits.maxRows)
            throw LayoutLimitError(
                QStringLiteral("O relatório passa do limite de %1 linhas de dados; nada foi impresso.")
                    .arg(options_.limits.maxRows)
                    .toStdString());
        if (total.objects > options_.limits.maxObjects)
            throw LayoutLimitError(
                QStringLiteral("O relatório passa do limite de %1 objetos impressos; nada foi impresso.")
                    .arg(options_.limits.maxObjects)
                    .toStdString());
    }

    // Only each visible page's top-level plans count; rows that only a detail band has do not.
    bool hasDataRows()
    {
        for (size_t i = 0; i < model_.pages.size(); ++i) {
            if (!model_.pages[i].visible)
                continue;
            for (const auto& plan : plans_[i])
                if (plan->data->visible && rowCountOf(*plan->data) > 0)
                    return true;
        }
        return false;
    }

    // ---- pages ------------------------------------------------------------

    double printableHeight() const
    {
        return page_->paperHeightMm - page_->topMarginMm - page_->bottomMarginMm;
    }
    double printableWidth() const { return page_->paperWidthMm - page_->leftMarginMm - page_->rightMarginMm; }

    // With columnWidthMm at 0 the printable width is shared equally: 190 mm over 3 columns gives
    // about 63.33 mm each.
    double pageColumnWidth() const
    {
        if (page_->columns <= 1)
            return printableWidth();
        return page_->columnWidthMm > 0 ? page_->columnWidthMm : printableWidth() / page_->columns;
    }

    // Where the body of the page ends: above the page footer, and on a roll
    // above the output's tallest page.
    std::optional<double> bodyLimit()
    {
        // y_ runs from the top margin, so the limit leaves out the margins. On a roll with
        // maxPageHeightMm 300, margins of 5 + 5 and a footer of 20, the body ends at 270. On a
        // roll with no maximum there is no limit, and no band ever breaks for height.
        if (!page_->endlessHeight)
            return printableHeight() - footerHeight();
        if (options_.maxPageHeightMm <= 0)
            return std::nullopt;
        return options_.maxPageHeightMm - page_->topMarginMm - page_->bottomMarginMm - footerHeight();
    }

    // Invisible bands are skipped, so the first visible band of the kind is used.
    const Band* bandOfKind(Band::Kind kind) const
    {
        for (const auto& b : page_->bands)
            if (b.kind == kind && b.visible)
                return &b;
        return nullptr;
    }

    // Only bands of kind Child can be children; a band of another kind with the same name is
    // ignored.
    static const Band* childOf(const ReportPage& page, const Band& band)
    {
        if (band.childName.isEmpty())
            return nullptr;
        for (const auto& b : page.bands)
            if (b.kind == Band::Kind::Child && b.name.compare(band.childName, Qt::CaseInsensitive) == 0)
                return &b;
        return nullptr;
    }
    const Band* childOf(const Band& band) const { return childOf(*page_, band); }

    double footerHeight()
    {
        const Band* footer = bandOfKind(Band::Kind::PageFooter);
        return footer ? footer->heightMm : 0;
    }

    // firstPageDone_ is reset by runPage, so "first" means the first sheet of the current template
    // page. The title goes above or below the page header according to titleBeforeHeader. The
    // header is left off that first sheet unless printOnFirstPage is set. bodyTop_ ends up below
    // the column header, and new columns start there again.
    void startPage()
    {
        current_.emplace();
        current_->sizeMm = QSizeF(page_->paperWidthMm, page_->paperHeightMm);
        current_->landscape = page_->landscape;
        ++pageNumber_;
        y_ = 0;
        column_ = 0;
        bodyBands_ = 0;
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
        // Without an open page this does nothing, so a second call is harmless.
        if (!current_)
            return;
        // The column footer goes directly under the body, not at the bottom of the page.
        if (const Band* cf = bandOfKind(Band::Kind::ColumnFooter))
            placeFixed(*cf);
        const Band* footer = bandOfKind(Band::Kind::PageFooter);
        double contentBottom = y_;
        if (footer && (!last || footer->printOnLastPage)) {
            BandInstance bi = renderer_.render(*footer);
            // On a fixed page the footer sits at the bottom of the printable area; on a roll it
            // follows the content directly.
            const double top = page_->endlessHeight ? y_ : printableHeight() - footer->heightMm;
            put(bi, 0, top);
            contentBottom = top + bi.height;
        }
        if (page_->endlessHeight)
            cutRoll(contentBottom);
        // The page is gone from here before the sink runs, so a sink that
        // throws leaves no half-finished page behind.
        const PreparedPage done = std::move(*current_);
        current_.reset();
        sink_.addPage(done);
    }

    // A roll is cut below the last thing printed, also when an object reaches
    // past the bottom of its band, and never below the output's tallest page.
    void cutRoll(double contentBottom)
    {
        // Items are already in page coordinates, margins included, so the content bottom gets the
        // top margin added. Example: top margin 5, content bottom 120, and an object reaching 130
        // give 130 + a bottom margin of 5 = 135 mm. No cut is shorter than 10 mm.
        double bottom = page_->topMarginMm + contentBottom;
        for (const auto& item : current_->items)
            bottom = std::max(bottom, bottomOf(item));
        double height = std::max(10.0, bottom + page_->bottomMarginMm);
        if (options_.maxPageHeightMm > 0 && height > options_.maxPageHeightMm) {
            diag_.note(QStringLiteral("Uma banda passa da maior página da saída (%1 mm) e foi cortada.")
                           .arg(options_.maxPageHeightMm));
            height = options_.maxPageHeightMm;
        }
        current_->sizeMm.setHeight(height);
    }

    // Band-local positions become page positions by adding the margins and the given offset. Items
    // are moved out and bi is emptied, so none is placed twice.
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
        BandInstance bi = renderer_.render(band);
        put(bi, 0, y_);
        y_ += bi.height;
        if (const Band* child = childOf(band); child && child->visible && depth < kMaxChildDepth)
            placeFixed(*child, depth + 1);
    }

    void ensurePage()
    {
        if (!current_)
            startPage();
    }

    // While a next column exists, the cursor goes back to bodyTop_ in that column; after the last
    // column a new page starts at column 0.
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

    // True when the band does not fit where the body has got to: below the
    // body's limit, or past the page's share of primitives. A page's first
    // body band always fits.
    bool mustMove(const BandInstance& bi)
    {
        // Letting the page's first body band through, even when taller than the limit, keeps an
        // oversized band from breaking page after page forever. The 1e-6 margins absorb rounding,
        // and a band at the top of a column never moves for height.
        if (bodyBands_ == 0)
            return false;
        const auto limit = bodyLimit();
        if (limit && y_ + bi.height > *limit + 1e-6 && y_ > bodyTop_ + 1e-6)
            return true;
        // The item bound has no such top-of-column exception: once any body band is on the page,
        // passing it forces a move.
        return current_->items.size() + bi.items.size() >
               static_cast<size_t>(options_.limits.maxItemsPerPage);
    }

    // Places a body band, breaking to a new column or page when it does not
    // fit. A band that moves to a new page is rendered again there, so page
    // numbers in it are those of the page it lands on.
    void placeBody(BandInstance bi, bool startNewPage = false, const Band* rerender = nullptr)
    {
        ensurePage();
        bool moved = false;
        // A forced break happens only when something already lies below bodyTop_, so a band at the
        // top does not leave an empty page behind.
        if (startNewPage && y_ > bodyTop_ + 1e-6) {
            newColumnOrPage();
            moved = true;
        }
        if (mustMove(bi)) {
            newColumnOrPage();
            moved = true;
        }
        // Only a band passed as rerender is rendered again; rows gathered across columns are
        // placed as they are.
        if (moved && rerender)
            bi = renderer_.render(*rerender);
        put(bi, column_ * pageColumnWidth(), y_);
        y_ += bi.height;
        ++bodyBands_;
    }

    void placeBand(const Band& band, int depth = 0)
    {
        // An invisible band also hides its children. A child is skipped the same way through this
        // check, and depth bounds a cycle of children.
        if (!band.visible)
            return;
        placeBody(renderer_.render(band), band.startNewPage, &band);
        if (const Band* child = childOf(band); child && depth < kMaxChildDepth)
            placeBand(*child, depth + 1);
    }

    // ---- data bands ---------------------------------------------------------

    // Runs one data band over its rows with its headers, groups and footers;
    // under each row, every nested band runs over all of its own rows.
    void runData(const DataPlan& plan, int depth)
    {
        const Band& band = *plan.data;
        if (!band.visible)
            return;
        // A band with no rows prints nothing at all, not even its header or footer.
        const int rows = rowCountOf(band);
        if (rows <= 0)
            return;
        const RowKey key = dataRef(band.dataSet).source.get();
        // A nested band may read the same dataset as its master: the
        // master's row and line come back when the nested band is done.
        const bool hadOuterRow = rows_.contains(key);
        const int outerRow = rows_.value(key, 0);
        const qint64 outerLine = line_;
        const int cols = std::max(1, band.columns);
        // Without its own column width, the band shares its page column: 190 mm over 2 columns
        // gives 95 mm.
        const double colWidth = band.columnWidthMm > 0 ? band.columnWidthMm : pageColumnWidth() / cols;
        const size_t groups = plan.groupHeaders.size();
        std::vector<Expression> conditions(groups);
        std::vector<QString> keys(groups);
        std::vector<int> groupStart(groups, 0);
        for (size_t g = 0; g < groups; ++g) {
            // A condition that fails to parse is noted and left as an empty Expression. Its group
            // then keys every row as an empty string, so its header opens only at row 0.
            try {
                conditions[g] = Expression::parse(plan.groupHeaders[g]->condition);
            } catch (const ExpressionError& e) {
                diag_.note(
                    QStringLiteral("%1: %2").arg(plan.groupHeaders[g]->name, QString::fromUtf8(e.what())));
            }
        }
        // Aggregates in the header, the rows and the footer run over all rows of the band unless a
        // group footer pushes a narrower scope.
        scopes_.push_back({&band, band.dataSet, 0, rows - 1});
        line_ = 0;
        if (plan.header)
            placeBand(*plan.header);

        BandInstance row;
        int inRow = 0;
        // Cells of a multi-column band gather in row until the row is full, or until details must
        // follow the cell.
        auto flushRow = [&] {
            if (inRow > 0) {
                placeBody(std::move(row), band.startNewPage);
                row = BandInstance();
                inRow = 0;
            }
        };
        // Footers close innermost first. Each one reads the group's last row, and its aggregates
        // run from groupStart to that row, so they cover only that group.
        auto closeGroups = [&](size_t from, int lastRow) {
            flushRow();
            for (size_t g = groups; g-- > from;) {
                if (plan.groupFooters[g]) {
                    rows_[key] = lastRow;
                    scopes_.push_back({&band, band.dataSet, groupStart[g], lastRow});
                    placeBand(*plan.groupFooters[g]);
                    scopes_.pop_back();
                }
            }
        };
        for (int r = 0; r < rows; ++r) {
            rows_[key] = r;
            if (groups > 0) {
                // changed becomes the outermost group whose key differs, or 0 on the first row.
                // Every group from there inward closes and reopens. Example: with groups region
                // and city, a new region with an unchanged city closes city and then region, and
                // reopens both headers.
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
                    // closeGroups left the row at r - 1; the new headers must read row r.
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
            BandInstance one = renderer_.render(band);
            if (cols == 1) {
                // The first row never breaks for startNewPage, so it stays under the band's
                // header.
                placeBody(std::move(one), band.startNewPage && r > 0, &band);
                if (const Band* child = childOf(band))
                    placeBand(*child);
                runDetails(plan, depth, key, r);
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
            // Details must print under their own row, so a band with details places each cell on a
            // row of its own.
            if (!plan.details.empty()) {
                flushRow();
                runDetails(plan, depth, key, r);
            }
        }
        flushRow();
        if (groups > 0)
            closeGroups(0, rows - 1);
        // The band's footer reads the last row.
        rows_[key] = rows - 1;
        if (plan.footer)
            placeBand(*plan.footer);
        scopes_.pop_back();
        // Only top-level bands that had rows set lastScope_, so the summary aggregates over the
        // last such band.
        if (depth == 0)
            lastScope_ = {&band, band.dataSet, 0, rows - 1};
        if (hadOuterRow)
            rows_[key] = outerRow;
        line_ = outerLine;
    }

    // After each detail runs, the master row is set again, so the next detail reads the right
    // master row.
    void runDetails(const DataPlan& plan, int depth, RowKey key, int row)
    {
        for (const auto& detail : plan.details) {
            runData(*detail, depth + 1);
            rows_[key] = row;
        }
    }

    void runPage(const ReportPage& page, const Plans& plans)
    {
        // Each template page starts with its title again, but pageNumber_ keeps counting across
        // pages.
        page_ = &page;
        firstPageDone_ = false;
        current_.reset();
        startPage();
        for (const auto& plan : plans)
            runData(*plan, 0);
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
    const QDateTime now_;
    IPageSink& sink_;
    BandRenderer renderer_;
    std::vector<Plans> plans_; // per page of the model
    QHash<QString, QString> variables_;
    // Parsed variable expressions, keyed by lower-case name.
    std::map<QString, Expression> parsedVariables_;
    // The current row of each dataset; bands without one share the null key.
    QHash<RowKey, int> rows_;
    QHash<QString, DataRef> refs_;
    std::vector<AggregateScope> scopes_;
    AggregateScope lastScope_;

    // Empty between pages; ensurePage opens one when a body band arrives.
    std::optional<PreparedPage> current_;
    const ReportPage* page_ = nullptr;
    bool firstPageDone_ = false;
    int pageNumber_ = 0;
    int totalPages_ = 0;
    qint64 line_ = 0;
    qint64 lineTotal_ = 0;
    // Vertical cursor in mm, measured from the top margin.
    double y_ = 0;
    double bodyTop_ = 0;
    // Body bands placed on the current page; 0 lets the next band fit whatever its height.
    int bodyBands_ = 0;
    // Index of the page column in use, from 0.
    int column_ = 0;
};

// Counts pages and forgets them: the first pass of a report that prints
// its total page count.
class PageCounter : public IPageSink
{
public:
    // Nothing is kept; only the page count that run() returns matters.
    void addPage(const PreparedPage&) override {}
};

// Keeps every page, up to a bound.
class PageCollector : public IPageSink
{
public:
    PageCollector(std::vector<PreparedPage>& pages, int maxPages) : pages_(pages), maxPages_(maxPages) {}
    void addPage(const PreparedPage& page) override
    {
        // The page past maxPages throws; up to maxPages pages are held.
        if (static_cast<int>(pages_.size()) >= maxPages_)
            throw LayoutLimitError(
                QStringLiteral("O relatório passa de %1 páginas e não pode ser visualizado inteiro; "
                               "imprima ou gere o PDF.")
                    .arg(maxPages_)
                    .toStdString());
        // The sink receives a const reference, so the page is copied into the vector.
        pages_.push_back(page);
    }

private:
    std::vector<PreparedPage>& pages_;
    int maxPages_;
};

} // namespace

LayoutSummary layoutReport(const ReportTemplate& model, const DataSourceSet& data, Diagnostics& diagnostics,
                           const LayoutOptions& options, IPageSink& sink)
{
    // One clock reading serves both passes, so the counting pass and the real pass print the same
    // moment.
    const QDateTime now = Clock::now();
    LayoutSummary summary;
    summary.copies = model.copies;
    summary.title = model.title;
    int totalPages = 0;
    {
        PageCounter counter;
        // This engine is always built, if only to ask usesTotalPages. Its notes reach the same
        // diagnostics, so a note can appear once per pass.
        Engine first(model, data, diagnostics, options, now, counter);
        if (first.usesTotalPages())
            totalPages = first.run(0); // totals are known only after a first pass
    }
    Engine engine(model, data, diagnostics, options, now, sink);
    summary.pages = engine.run(totalPages);
    return summary;
}

PreparedReport layoutReport(const ReportTemplate& model, const DataSourceSet& data, Diagnostics& diagnostics,
                            const LayoutOptions& options)
{
    // Pages land in out.pages through the collector, which throws once maxPages is passed.
    PreparedReport out;
    PageCollector collector(out.pages, options.limits.maxPages);
    const LayoutSummary summary = layoutReport(model, data, diagnostics, options, collector);
    out.copies = summary.copies;
    out.title = summary.title;
    return out;
}

} // namespace zk::report

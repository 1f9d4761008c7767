#pragma once
// Turns a template and its datasets into pages: bands laid out top to
// bottom, data bands repeated per row with their nested detail bands under
// each row (dataplan.h), groups, headers and footers, page breaks, columns
// and pages of endless height.
//
// Pages leave one at a time, as each is finished, for a sink: a printer or a
// PDF file paints each and forgets it, so memory stays flat however long the
// run. Only the preview asks for all pages at once.
#include "report/datasource.h"
#include "report/diagnostics.h"
#include "report/pagesink.h"
#include "report/prepared.h"
#include "report/reportmodel.h"

#include <stdexcept>

namespace zk::report {

// A job past one of the layout's bounds. Thrown before the first page goes
// to the sink, except for the bound on pages held in memory.
class LayoutLimitError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct LayoutLimits
{
    // Data rows one preparation prints, a detail's rows counted once per row
    // of its master. Counted before anything is laid out.
    qint64 maxRows = 1000000;
    // Objects one preparation prints: each data row counts the visible
    // objects of its band and of the band's children. Counted before anything
    // is laid out, with the rows: drawing is what a job costs, and a band of
    // no height carrying hundreds of barcodes over thousands of rows would
    // otherwise draw for many minutes onto pages of rows piled on one spot.
    qint64 maxObjects = 1000000;
    // Drawing primitives on one page: a band that would pass it starts a new
    // page, so bands of no height cannot pile every row onto one page.
    int maxItemsPerPage = 20000;
    // Pages layoutReport() holds in memory when it returns them all.
    int maxPages = 25000;
};

struct LayoutOptions
{
    LayoutLimits limits;
    bool printIfEmpty = true;
    // The tallest page the output takes, in mm (0: no bound). A page of
    // endless height (a roll) is cut into pages of at most this height,
    // between bands.
    double maxPageHeightMm = 0;
    // For the template editor's page picture: a field or an expression that
    // reads no value from its row, cannot be read or prints nothing shows
    // as written (between its delimiters) instead of drawing nothing.
    bool unfilledAsWritten = false;
};

struct LayoutSummary
{
    int pages = 0;
    int copies = 1;
    QString title;
};

// Lays the report out into the sink; its date and time variables read
// Clock::now() once, so every page shows the same moment. Bad templates or
// data never throw: what cannot be done is noted in the diagnostics and left
// out. Throws LayoutLimitError, before the first page, for a job past the
// row or the object bound; whatever the sink throws passes through.
LayoutSummary layoutReport(const ReportTemplate& model, const DataSourceSet& data, Diagnostics& diagnostics,
                           const LayoutOptions& options, IPageSink& sink);

// The same, every page held in the result; throws LayoutLimitError past
// limits.maxPages.
PreparedReport layoutReport(const ReportTemplate& model, const DataSourceSet& data, Diagnostics& diagnostics,
                            const LayoutOptions& options);

} // namespace zk::report

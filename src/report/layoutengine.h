#pragma once
// Turns a template and its datasets into prepared pages: bands laid out top
// to bottom, data bands repeated per row, groups, headers and footers, page
// breaks, columns and pages of endless height.
#include "report/datasource.h"
#include "report/diagnostics.h"
#include "report/prepared.h"
#include "report/reportmodel.h"

#include <QDateTime>

namespace zk::report {

struct LayoutLimits
{
    int maxPages = 10000;
    qint64 maxRows = 1000000; // data rows (times band columns) per preparation
};

struct LayoutOptions
{
    LayoutLimits limits;
    bool printIfEmpty = true;
};

// Prepares the report; its date and time variables read Clock::now() once,
// so every page of one preparation shows the same moment. Never throws for bad templates or data: what cannot
// be done is noted in the diagnostics and left out.
PreparedReport layoutReport(const ReportTemplate& model, const DataSourceSet& data, Diagnostics& diagnostics,
                            const LayoutOptions& options);

} // namespace zk::report

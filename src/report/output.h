#pragma once
// Where prepared pages go: a PDF file, images, or a named printer.
#include "report/prepared.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QPrinter;

namespace zk::report {

class OutputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Pages handed over one at a time, so that a long document (an invoice of
// a thousand items, a PDF file printed as page images) is never held whole.
// page(i) may reuse one buffer: a page is painted before the next is asked.
struct PageStream
{
    int count = 0;
    std::function<const PreparedPage&(int index)> page;
    QString title;
};

// Writes every page, each at its own size. Throws OutputError when the file
// cannot be written. A report without pages gives no file.
void writePdf(const PreparedReport& report, const QString& path);
void writePdf(const PageStream& pages, const QString& path);

// One page as an image on a white background.
QImage renderPageImage(const PreparedPage& page, double dpi);

// Prints on the installed printer of that name (ignoring case), with no dialog. An empty or
// unknown name is an error: the system's default printer is never used in
// its place. copies <= 0 uses the report's own count. Zero pages print
// nothing and succeed.
void printReport(const PreparedReport& report, const QString& printerName, int copies = 0);
void printPages(const PageStream& pages, const QString& printerName, int copies = 1);

// A high-resolution job on the installed printer of that name (ignoring
// case). Throws OutputError for an empty, unknown or unusable printer.
std::unique_ptr<QPrinter> openNamedPrinter(const QString& printerName);

// Prints on a printer already set up by the caller (name or output file):
// page sizes at actual size, full page, no scaling.
void printReportTo(const PreparedReport& report, QPrinter& printer, int copies = 0);
void printPagesTo(const PageStream& pages, QPrinter& printer, int copies = 1);

// The installed printer whose name equals name ignoring case (the first one,
// in the system's order). An empty or unknown name throws OutputError: the
// default printer is never taken in its place.
QString installedPrinterName(const QString& name);

} // namespace zk::report

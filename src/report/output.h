#pragma once
// Where pages go: a PDF file, images, or a named printer.
//
// Pages are painted one at a time as they come, from a producer (the layout
// streaming into a sink) or a stream (pages drawn on request), so a run of
// any length holds one page at a time. A failure ends the painter before it
// leaves here: a PDF leaves nothing under its name, and the caller gets an
// OutputError with the reason, never a success.
#include "report/pagesink.h"
#include "report/prepared.h"

#include <QImage>
#include <QString>
#include <functional>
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

// Hands pages to the sink as they are made, when their count is not known
// ahead (the layout); called once per copy.
using PageProducer = std::function<void(IPageSink&)>;

// The tallest page a PDF file takes: 200 inches, PDF's bound on a page side.
constexpr double kPdfMaxPageHeightMm = 5080;

// Writes every page, each at its own size; the producer form returns the
// pages written. Throws OutputError when the file cannot be written,
// leaving any file already there as it was. No pages give no file.
void writePdf(const PreparedReport& report, const QString& path);
void writePdf(const PageStream& pages, const QString& path);
int writePdf(const PageProducer& produce, const QString& path, const QString& title);

// One page as an image on a white background.
QImage renderPageImage(const PreparedPage& page, double dpi);

// Prints on the installed printer of that name (ignoring case), with no
// dialog, as one job handed to the print system once whole
// (report/printsubmission.h). An empty or unknown name is an error: the
// system's default printer is never used in its place. A job the print
// system refuses throws OutputError with its reason. copies <= 0 uses the
// report's own count. Zero pages print nothing and succeed.
void printReport(const PreparedReport& report, const QString& printerName, int copies = 0);
void printPages(const PageStream& pages, const QString& printerName, int copies = 1);

// The tallest page the printer takes, in mm; 0 when it does not say.
double largestPageHeightMm(const QPrinter& printer);

// Prints on a printer already set up by the caller (an output file):
// page sizes at actual size, full page, no scaling. Copies are painted here
// rather than left to the driver, so every printer (and a PDF) gets them the
// same way. The producer form returns the pages printed per copy.
void printReportTo(const PreparedReport& report, QPrinter& printer, int copies = 0);
void printPagesTo(const PageStream& pages, QPrinter& printer, int copies = 1);
int printPagesTo(const PageProducer& produce, QPrinter& printer, int copies, const QString& title);

// The installed printer whose name equals name ignoring case (the first one,
// in the system's order). An empty or unknown name throws OutputError: the
// default printer is never taken in its place.
QString installedPrinterName(const QString& name);

} // namespace zk::report

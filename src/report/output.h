#pragma once
// Where prepared pages go: a PDF file, images, or a named printer.
#include "report/prepared.h"

#include <QImage>
#include <QString>
#include <stdexcept>

class QPrinter;

namespace zk::report {

class OutputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes every page, each at its own size. Throws OutputError when the file
// cannot be written. A report without pages gives no file.
void writePdf(const PreparedReport& report, const QString& path);

// One page as an image on a white background.
QImage renderPageImage(const PreparedPage& page, double dpi);

// Prints on the printer with exactly this name, with no dialog. An empty or
// unknown name is an error: the system's default printer is never used in
// its place. copies <= 0 uses the report's own count. Zero pages print
// nothing and succeed.
void printReport(const PreparedReport& report, const QString& printerName, int copies = 0);

// Prints on a printer already set up by the caller (name or output file):
// page sizes at actual size, full page, no scaling.
void printReportTo(const PreparedReport& report, QPrinter& printer, int copies = 0);

} // namespace zk::report

#pragma once
// Prints a PDF file from outside (a boleto or PIX charge downloaded from the
// service) on a named printer, without a dialog.
//
// The file is opened only when it begins with "%PDF-" (a web page saved
// under a ".pdf" name is refused), its pages are counted against a cap
// before anything prints (a hostile file of 100,000 pages would hold the
// printer for hours), and each page is rendered with QtPdf at the printer's
// resolution, at most 300 dpi, into a page of its own size. The job carries
// the file's name as its title. The printer name is matched ignoring case
// among the installed printers; an empty or unknown name is an error, never
// the default printer.
#include <QString>
#include <stdexcept>

class QPrinter;

namespace zk::report {

class PdfPrintError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class PdfFilePrinter
{
public:
    static constexpr int kDefaultMaxPages = 50;
    static constexpr double kMaxDpi = 300;

    explicit PdfFilePrinter(int maxPages = kDefaultMaxPages) : maxPages_(maxPages) {}

    // Throws PdfPrintError (or OutputError for the printer) with the reason.
    void print(const QString& path, const QString& printerName) const;
    // On a printer the caller has set up (a PDF-writing one in tests).
    void printTo(const QString& path, QPrinter& printer) const;

private:
    int maxPages_;
};

} // namespace zk::report

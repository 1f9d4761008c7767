#pragma once
// Prints a PDF file from outside (a boleto or PIX charge downloaded from the
// service) on a named printer, without a dialog.
//
// The file is opened only when it begins with "%PDF-" (a web page saved
// under a ".pdf" name is refused). It is opened and drawn in a process of its
// own (ZelkoriaImpressaoPdf, found beside the program), because a hostile
// file can make the PDF library spin for good or ask for gigabytes, and a
// thread inside the library cannot be stopped: the process is ended, by its
// pid, when reading the file takes longer than the bound (the time spent
// waiting for it, the printing aside). Its pages are counted against a cap
// before anything prints (a file of 100,000 pages would hold the printer for
// hours), and each page is drawn at the printer's resolution, at most
// 300 dpi, scaled down further so that it stays within a pixel cap, into a
// page of its own size. The job carries the file's name as its title. The
// printer name is matched ignoring case among the installed printers; an
// empty or unknown name is an error, never the default printer.
//
// A file refused, abandoned at the bound or whose reading broke off is a
// PdfPrintError saying "Não foi possível abrir o PDF" (or what is wrong with
// it) with the reason; the next file is not affected.
#include "report/pdfrenderprotocol.h"

#include <QString>
#include <chrono>
#include <stdexcept>

class QPrinter;

namespace zk::report {

class PdfPrintError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct PdfPrintLimits
{
    int maxPages = 50;
    // How long reading one file may take, all its pages together.
    std::chrono::milliseconds bound = std::chrono::minutes(2);
    qint64 maxPagePixels = pdfrender::kDefaultMaxPagePixels;
};

class PdfFilePrinter
{
public:
    static constexpr int kDefaultMaxPages = 50;
    static constexpr double kMaxDpi = 300;

    explicit PdfFilePrinter(int maxPages = kDefaultMaxPages);
    // renderer: the rendering process's program file.
    PdfFilePrinter(PdfPrintLimits limits, QString renderer);

    // The rendering process beside the running program.
    static QString rendererBesideProgram();

    // Throws PdfPrintError (or OutputError for the printer) with the reason.
    void print(const QString& path, const QString& printerName) const;
    // On a printer the caller has set up (a PDF-writing one in tests).
    void printTo(const QString& path, QPrinter& printer) const;

private:
    PdfPrintLimits limits_;
    QString renderer_;
};

} // namespace zk::report

#pragma once
// Prints a PDF file from outside (a boleto or PIX charge downloaded from the
// service) on a named printer, without a dialog, whole or not at all.
//
// The file is opened only when it begins with "%PDF-" (a web page saved
// under a ".pdf" name is refused). It is opened and drawn in a process of its
// own (ZelkoriaImpressaoPdf, found beside the program), because a hostile
// file can make the PDF library spin for good or ask for gigabytes, and a
// thread inside the library cannot be stopped: the process runs under a
// memory cap, and is ended, by its pid, when the file takes longer than its
// bound, reading and printing together, counted from its start. Its pages
// are counted against a cap before anything prints (a file of 100,000 pages
// would hold the printer for hours), and each page is drawn at the printer's
// resolution, at most 300 dpi, scaled down further so that it stays within
// a pixel cap, into a page of its own size. The job carries the file's name
// as its title. The printer name is matched ignoring case among the
// installed printers; an empty or unknown name is an error, never the
// default printer.
//
// Pages are painted as they come, one in memory at a time, but the job is
// held back until the last page is in and the bound still holds: a file
// that breaks off after its first page leaves nothing on the printer (the
// print system gets the job only once whole, report/printsubmission.h) nor
// in a printer's output file.
//
// A file refused, abandoned at the bound or whose reading broke off is a
// PdfPrintError saying "Não foi possível abrir o PDF" (or what is wrong with
// it) with the reason; the next file is not affected.
#include "report/pdfrenderprocess.h"
#include "report/pdfrenderprotocol.h"

#include <QString>
#include <chrono>
#include <optional>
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
    // How long one file may take, reading and printing all its pages.
    std::chrono::milliseconds bound = std::chrono::minutes(2);
    qint64 maxPagePixels = pdfrender::kDefaultMaxPagePixels;
    // What the rendering process may take beyond what it holds at its start.
    qint64 maxRendererBytes = pdfrender::kDefaultMaxMemoryBytes;
    // The clock the bound is counted on. Not the program's Clock: a test
    // that fixes the date would stop every bound with it.
    SteadyClock clock = &std::chrono::steady_clock::now;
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

    // Throws PdfPrintError (or OutputError for the printer, a job the print
    // system refused included) with the reason.
    // until: a deadline over several files (an invoice's charges), on the
    // limits' clock; the file ends at it when it comes before its own bound.
    void print(const QString& path, const QString& printerName,
               std::optional<SteadyTime> until = std::nullopt) const;
    // On a printer the caller has set up (a PDF-writing one in tests).
    void printTo(const QString& path, QPrinter& printer,
                 std::optional<SteadyTime> until = std::nullopt) const;

    const PdfPrintLimits& limits() const { return limits_; }

private:
    PdfPrintLimits limits_;
    QString renderer_;
};

} // namespace zk::report

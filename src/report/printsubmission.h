#pragma once
// A print on a named printer, handed to the print system (CUPS) whole, with
// its answer read.
//
// Pages are painted into a private temporary PDF file (readable by the user
// alone, removed when the job object goes); only when the last page is in
// does submit() give the file to the print system: Create-Job, then the
// document in one Send-Document. So a print that fails half-way leaves
// nothing on the printer, and a job the print system refuses is an
// OutputError with its reason in Portuguese, naming the printer, never a
// success: a queue that does not accept jobs (cupsreject) answers
// server-error-not-accepting-jobs, and the caller hears "A impressora
// ZK_BAR não está aceitando trabalhos". A stopped queue (cupsdisable) still
// accepts the job and keeps it until it is started again: that is a
// success, as the print system took the job.
//
// Qt's own print engine for CUPS sends its job the same way but drops the
// print system's answer, which is why the pages no longer go through it. The
// job carries the options Qt's engine sent: the page size as "media" (the
// printer's own name for an equivalent size when it has one) and
// "landscape" for a landscape page, both of the last page painted.
#include <QString>
#include <QTemporaryFile>
#include <memory>

class QPrinter;

namespace zk::report {

class PrinterJob
{
public:
    // The installed printer of that name, matched ignoring case. An empty or
    // unknown name, or a temporary file that cannot be made, throws
    // OutputError: the system's default printer is never used in its place.
    explicit PrinterJob(const QString& printerName);
    ~PrinterJob();
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    // The installed name the job goes to.
    const QString& printerName() const { return printerName_; }
    // The tallest page the printer takes, in mm; 0 when it does not say.
    double largestPageHeightMm() const { return largestPageHeightMm_; }
    // Where the pages are painted: a PDF file, high resolution. The job's
    // title is the device's document name.
    QPrinter& device() { return *device_; }

    // Gives the painted file to the print system as one job; returns the
    // job's id. Throws OutputError with the print system's reason when it
    // refuses the job or does not answer; a job already created then is
    // cancelled.
    int submit();

private:
    QString printerName_;
    double largestPageHeightMm_ = 0;
    QTemporaryFile file_;
    std::unique_ptr<QPrinter> device_;
};

} // namespace zk::report

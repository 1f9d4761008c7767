#include "report/printsubmission.h"

#include "report/output.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <array>
#include <cups/cups.h>
#include <memory>

namespace zk::report {
namespace {

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

// A connection of the job's own to the print system the environment names
// (CUPS_SERVER, client.conf, else the local one), as Qt's printer list reads
// it, so the job goes where its printer was found.
Connection connectToPrintSystem()
{
    return Connection(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
}

// The print system's last answer on this thread, in the user's words. Read
// before anything else asks the print system: each call answers anew.
OutputError refusal(const QString& printer)
{
    const ipp_status_t status = cupsLastError();
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    QString text;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        text = QStringLiteral("A impressora %1 não está aceitando trabalhos").arg(printer);
        break;
    case IPP_STATUS_ERROR_NOT_FOUND:
        text = QStringLiteral("Impressora não encontrada: %1").arg(printer);
        break;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        text = QStringLiteral("O sistema de impressão não permitiu imprimir na impressora %1 (%2)")
                   .arg(printer, reason);
        break;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        text = QStringLiteral("O sistema de impressão não respondeu ao imprimir na impressora %1 (%2)")
                   .arg(printer, reason);
        break;
    default:
        text = QStringLiteral("O sistema de impressão recusou o trabalho da impressora %1 (%2)")
                   .arg(printer, reason);
        break;
    }
    return OutputError(text.toStdString());
}

// A job whose document did not arrive whole is taken back, on a connection
// of its own (the job's may be broken); what the print system answers to
// that does not change the failure being reported.
void cancelJob(const QByteArray& queue, int job)
{
    const Connection http = connectToPrintSystem();
    if (http)
        cupsCancelJob2(http.get(), queue.constData(), job, 0);
}

// The printer's own name for a size equivalent to the page's (its driver
// picks the tray or label from it), else Qt's name for the size.
QByteArray mediaName(const QString& printer, const QPageSize& size)
{
    const QList<QPageSize> supported = QPrinterInfo::printerInfo(printer).supportedPageSizes();
    const auto same = std::find_if(supported.begin(), supported.end(),
                                   [&size](const QPageSize& s) { return s.isEquivalentTo(size); });
    return (same != supported.end() ? same->key() : size.key()).toUtf8();
}

} // namespace

PrinterJob::PrinterJob(const QString& printerName) : printerName_(installedPrinterName(printerName))
{
    const QPageSize largest = QPrinterInfo::printerInfo(printerName_).maximumPhysicalPageSize();
    if (largest.isValid()) {
        const QSizeF mm = largest.size(QPageSize::Millimeter);
        largestPageHeightMm_ = std::max(mm.width(), mm.height());
    }
    file_.setFileTemplate(QDir::temp().filePath(QStringLiteral("zk-impressao-XXXXXX.pdf")));
    if (!file_.open())
        throw OutputError(QStringLiteral("Não foi possível preparar a impressão na impressora %1: %2")
                              .arg(printerName_, file_.errorString())
                              .toStdString());
    device_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device_->setOutputFormat(QPrinter::PdfFormat);
    device_->setOutputFileName(file_.fileName());
}

PrinterJob::~PrinterJob() = default;

int PrinterJob::submit()
{
    QFile document(file_.fileName());
    if (!document.open(QIODevice::ReadOnly))
        throw OutputError(QStringLiteral("Não foi possível ler a impressão da impressora %1: %2")
                              .arg(printerName_, document.errorString())
                              .toStdString());
    const QByteArray queue = printerName_.toUtf8();
    const QByteArray title = device_->docName().toUtf8();
    const QPageLayout layout = device_->pageLayout();

    const Connection http = connectToPrintSystem();
    if (!http)
        throw OutputError(QStringLiteral("O sistema de impressão não respondeu ao imprimir na impressora %1")
                              .arg(printerName_)
                              .toStdString());
    cups_option_t* options = nullptr;
    int optionCount =
        cupsAddOption("media", mediaName(printerName_, layout.pageSize()).constData(), 0, &options);
    if (layout.orientation() == QPageLayout::Landscape)
        optionCount = cupsAddOption("landscape", "", optionCount, &options);
    const int job = cupsCreateJob(http.get(), queue.constData(), title.constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job <= 0)
        throw refusal(printerName_);

    if (cupsStartDocument(http.get(), queue.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        const OutputError why = refusal(printerName_);
        cancelJob(queue, job);
        throw why;
    }
    std::array<char, 64 * 1024> chunk{};
    for (qint64 n = document.read(chunk.data(), chunk.size()); n != 0;
         n = document.read(chunk.data(), chunk.size())) {
        // A file that cannot be read to its end is never finished: the
        // print system would print what it got.
        if (n < 0) {
            cancelJob(queue, job);
            throw OutputError(QStringLiteral("Não foi possível ler a impressão da impressora %1: %2")
                                  .arg(printerName_, document.errorString())
                                  .toStdString());
        }
        // The print system may answer before the document is in (a queue
        // that stopped accepting jobs meanwhile): its answer is read below.
        if (cupsWriteRequestData(http.get(), chunk.data(), static_cast<size_t>(n)) != HTTP_STATUS_CONTINUE)
            break;
    }
    if (cupsFinishDocument(http.get(), queue.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const OutputError why = refusal(printerName_);
        cancelJob(queue, job);
        throw why;
    }
    return job;
}

} // namespace zk::report

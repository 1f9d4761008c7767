#include "report/output.h"

#include "report/pagepainter.h"
#include "report/printsubmission.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <new>

namespace zk::report {
namespace {

// Custom label sizes keep their exact size; standard sheets are recognised
// as such, so a printer picks the right tray.
QPageLayout layoutFor(const PreparedPage& page)
{
    const QSizeF s = page.sizeMm;
    if (page.landscape && s.width() > s.height()) {
        return QPageLayout(
            QPageSize(QSizeF(s.height(), s.width()), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
            QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    return QPageLayout(QPageSize(s, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

PageStream streamOf(const PreparedReport& report)
{
    return {static_cast<int>(report.pages.size()),
            [&report](int i) -> const PreparedPage& { return report.pages[static_cast<size_t>(i)]; },
            report.title};
}

PageProducer producerOf(const PageStream& pages)
{
    return [&pages](IPageSink& sink) {
        for (int i = 0; i < pages.count; ++i)
            sink.addPage(pages.page(i));
    };
}

// Paints each page on the device as it arrives: the painter begins with the
// first page, each later one opens a new device page at its own size.
class DevicePainter : public IPageSink
{
public:
    explicit DevicePainter(QPagedPaintDevice& device) : device_(device) {}
    ~DevicePainter() override { abandon(); }
    DevicePainter(const DevicePainter&) = delete;
    DevicePainter& operator=(const DevicePainter&) = delete;

    void addPage(const PreparedPage& page) override
    {
        if (!painter_.isActive()) {
            if (!device_.setPageLayout(layoutFor(page)))
                device_.setPageSize(layoutFor(page).pageSize());
            if (!painter_.begin(&device_))
                throw OutputError("Não foi possível iniciar a impressão.");
        } else {
            device_.setPageLayout(layoutFor(page));
            if (!device_.newPage())
                throw OutputError("Não foi possível iniciar uma nova página.");
        }
        setMillimetreUnits(painter_, device_.logicalDpiX(), device_.logicalDpiY());
        paintPage(painter_, page);
        ++pages_;
    }

    // Ends the job; returns the pages painted.
    int finish()
    {
        if (painter_.isActive() && !painter_.end())
            throw OutputError("Falha ao concluir a impressão.");
        return pages_;
    }

    // Ends the painter after a failure, before the exception leaves: the
    // painter's destructor would end it during unwinding, and ending a PDF
    // allocates (its fonts are written then), so with memory short it threw
    // out of a destructor and ended the program. When ending fails here too,
    // the engine is marked inactive, so that nothing tries to end it again;
    // the first failure is the one reported.
    void abandon() noexcept
    {
        try {
            if (painter_.isActive())
                painter_.end();
        } catch (...) {
            if (QPaintEngine* engine = painter_.paintEngine())
                engine->setActive(false);
        }
    }

private:
    QPagedPaintDevice& device_;
    QPainter painter_;
    int pages_ = 0;
};

int paintPages(QPagedPaintDevice& device, const PageProducer& produce, int copies)
{
    DevicePainter painter(device);
    try {
        for (int copy = 0; copy < copies; ++copy)
            produce(painter);
        return painter.finish();
    } catch (const std::bad_alloc&) {
        painter.abandon();
        throw OutputError("Memória insuficiente para gerar as páginas.");
    } catch (...) {
        painter.abandon();
        throw;
    }
}

} // namespace

void writePdf(const PreparedReport& report, const QString& path)
{
    writePdf(streamOf(report), path);
}

void writePdf(const PageStream& pages, const QString& path)
{
    writePdf(producerOf(pages), path, pages.title);
}

int writePdf(const PageProducer& produce, const QString& path, const QString& title)
{
    // Written beside the target and renamed over it only when whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OutputError(QStringLiteral("Não foi possível gravar o PDF \"%1\": %2")
                              .arg(path, file.errorString())
                              .toStdString());
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Zelkoria Impressão"));
        writer.setTitle(title);
        pages = paintPages(writer, produce, 1);
    }
    if (pages == 0) {
        file.cancelWriting();
        return 0;
    }
    if (!file.commit())
        throw OutputError(QStringLiteral("Não foi possível gravar o PDF \"%1\": %2")
                              .arg(path, file.errorString())
                              .toStdString());
    return pages;
}

QImage renderPageImage(const PreparedPage& page, double dpi)
{
    // Very large pages (a long endless roll) are drawn at a lower resolution
    // rather than asking for gigabytes of pixels.
    const double wIn = page.sizeMm.width() / 25.4;
    const double hIn = page.sizeMm.height() / 25.4;
    const double maxPixels = 64.0 * 1000 * 1000;
    if (wIn * hIn * dpi * dpi > maxPixels)
        dpi = std::sqrt(maxPixels / (wIn * hIn));
    dpi = std::min({dpi, 32000.0 / wIn, 32000.0 / hIn});
    const QSize px(std::max(1, static_cast<int>(std::lround(page.sizeMm.width() / 25.4 * dpi))),
                   std::max(1, static_cast<int>(std::lround(page.sizeMm.height() / 25.4 * dpi))));
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    setMillimetreUnits(painter, dpi, dpi);
    paintPage(painter, page);
    painter.end();
    return image;
}

void printReportTo(const PreparedReport& report, QPrinter& printer, int copies)
{
    printPagesTo(streamOf(report), printer, copies > 0 ? copies : std::max(1, report.copies));
}

void printPagesTo(const PageStream& pages, QPrinter& printer, int copies)
{
    if (pages.count <= 0)
        return;
    printPagesTo(producerOf(pages), printer, copies, pages.title);
}

int printPagesTo(const PageProducer& produce, QPrinter& printer, int copies, const QString& title)
{
    printer.setFullPage(true);
    printer.setDocName(title.isEmpty() ? QStringLiteral("Zelkoria Impressão") : title);
    printer.setCopyCount(1);
    return paintPages(printer, produce, std::clamp(copies, 1, 999));
}

QString installedPrinterName(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        throw OutputError("Nenhuma impressora informada.");
    for (const QString& installed : QPrinterInfo::availablePrinterNames()) {
        if (installed.compare(wanted, Qt::CaseInsensitive) == 0)
            return installed;
    }
    throw OutputError(QStringLiteral("Impressora não encontrada: %1").arg(name).toStdString());
}

void printReport(const PreparedReport& report, const QString& printerName, int copies)
{
    printPages(streamOf(report), printerName, copies > 0 ? copies : std::max(1, report.copies));
}

double largestPageHeightMm(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return kPdfMaxPageHeightMm;
    const QPageSize largest = QPrinterInfo(printer).maximumPhysicalPageSize();
    if (!largest.isValid())
        return 0;
    const QSizeF mm = largest.size(QPageSize::Millimeter);
    return std::max(mm.width(), mm.height());
}

void printPages(const PageStream& pages, const QString& printerName, int copies)
{
    PrinterJob job(printerName);
    if (pages.count <= 0)
        return;
    printPagesTo(pages, job.device(), copies);
    job.submit();
}

} // namespace zk::report

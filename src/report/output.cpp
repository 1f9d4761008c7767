#include "report/output.h"

#include "report/pagepainter.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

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

template <typename Device> void paintAll(const PageStream& pages, Device& device, int copies)
{
    QPainter painter;
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = 0; i < pages.count; ++i) {
            const PreparedPage& page = pages.page(i);
            if (first) {
                if (!device.setPageLayout(layoutFor(page)))
                    device.setPageSize(layoutFor(page).pageSize());
                if (!painter.begin(&device))
                    throw OutputError("Não foi possível iniciar a impressão.");
            } else {
                device.setPageLayout(layoutFor(page));
                if (!device.newPage()) {
                    painter.end();
                    throw OutputError("Não foi possível iniciar uma nova página.");
                }
            }
            first = false;
            setMillimetreUnits(painter, device.logicalDpiX(), device.logicalDpiY());
            paintPage(painter, page);
        }
    }
    if (!painter.end())
        throw OutputError("Falha ao concluir a impressão.");
}

} // namespace

void writePdf(const PreparedReport& report, const QString& path)
{
    writePdf(streamOf(report), path);
}

void writePdf(const PageStream& pages, const QString& path)
{
    if (pages.count <= 0)
        return;
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw OutputError(QStringLiteral("Não foi possível gravar o PDF \"%1\": %2")
                                  .arg(path, probe.errorString())
                                  .toStdString());
    }
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Zelkoria Impressão"));
    writer.setTitle(pages.title);
    paintAll(pages, writer, 1);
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
    printer.setFullPage(true);
    printer.setDocName(pages.title.isEmpty() ? QStringLiteral("Zelkoria Impressão") : pages.title);
    // The copies are painted here rather than left to the driver, so that
    // every printer (and a PDF) gets them the same way.
    printer.setCopyCount(1);
    paintAll(pages, printer, std::clamp(copies, 1, 999));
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

std::unique_ptr<QPrinter> openNamedPrinter(const QString& printerName)
{
    const QString installed = installedPrinterName(printerName);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(installed);
    if (!printer->isValid() || printer->printerName() != installed)
        throw OutputError(QStringLiteral("Impressora indisponível: %1").arg(printerName).toStdString());
    return printer;
}

void printPages(const PageStream& pages, const QString& printerName, int copies)
{
    const auto printer = openNamedPrinter(printerName);
    printPagesTo(pages, *printer, copies);
}

} // namespace zk::report

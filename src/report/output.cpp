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

template <typename Device> void paintAll(const PreparedReport& report, Device& device, int copies)
{
    if (!device.setPageLayout(layoutFor(report.pages.front())))
        device.setPageSize(layoutFor(report.pages.front()).pageSize());
    QPainter painter;
    if (!painter.begin(&device))
        throw OutputError("Não foi possível iniciar a impressão.");
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (const auto& page : report.pages) {
            if (!first) {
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
    if (report.pages.empty())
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
    writer.setTitle(report.title);
    paintAll(report, writer, 1);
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
    if (report.pages.empty())
        return;
    printer.setFullPage(true);
    printer.setDocName(report.title.isEmpty() ? QStringLiteral("Zelkoria Impressão") : report.title);
    const int count = copies > 0 ? copies : std::max(1, report.copies);
    // The copies are painted here rather than left to the driver, so that
    // every printer (and a PDF) gets them the same way.
    printer.setCopyCount(1);
    paintAll(report, printer, std::min(count, 999));
}

void printReport(const PreparedReport& report, const QString& printerName, int copies)
{
    if (printerName.trimmed().isEmpty())
        throw OutputError("Nenhuma impressora informada.");
    if (QPrinterInfo::printerInfo(printerName).isNull())
        throw OutputError(QStringLiteral("Impressora não encontrada: %1").arg(printerName).toStdString());
    if (report.pages.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    if (!printer.isValid() || printer.printerName() != printerName)
        throw OutputError(QStringLiteral("Impressora indisponível: %1").arg(printerName).toStdString());
    printReportTo(report, printer, copies);
}

} // namespace zk::report

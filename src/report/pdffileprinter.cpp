#include "report/pdffileprinter.h"

#include "report/output.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <memory>

namespace zk::report {
namespace {

void requirePdfMagic(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PdfPrintError(QStringLiteral("Não foi possível abrir o PDF \"%1\": %2")
                                .arg(path, file.errorString())
                                .toStdString());
    if (file.read(5) != "%PDF-")
        throw PdfPrintError(
            QStringLiteral("O arquivo \"%1\" não é um PDF.").arg(QFileInfo(path).fileName()).toStdString());
}

QString loadError(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("arquivo não encontrado");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("formato inválido");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("o PDF é protegido por senha");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("o PDF usa uma proteção não suportada");
    default:
        return QStringLiteral("erro desconhecido");
    }
}

// One page of the document as an image filling a page of its own size.
class RenderedPages
{
public:
    RenderedPages(QPdfDocument& doc, double dpi) : doc_(doc), dpi_(dpi) {}

    const PreparedPage& page(int index)
    {
        const QSizeF points = doc_.pagePointSize(index);
        current_ = PreparedPage{};
        current_.sizeMm = QSizeF(points.width() * 25.4 / 72.0, points.height() * 25.4 / 72.0);
        current_.landscape = points.width() > points.height();
        const QSize pixels(std::max(1, static_cast<int>(std::lround(points.width() / 72.0 * dpi_))),
                           std::max(1, static_cast<int>(std::lround(points.height() / 72.0 * dpi_))));
        QImage image = doc_.render(index, pixels);
        if (image.isNull())
            throw PdfPrintError(
                QStringLiteral("Não foi possível desenhar a página %1 do PDF.").arg(index + 1).toStdString());
        ImageItem item;
        item.rect = QRectF(QPointF(0, 0), current_.sizeMm);
        item.image = std::make_shared<const QImage>(std::move(image));
        item.keepAspect = false;
        current_.items.emplace_back(std::move(item));
        return current_;
    }

private:
    QPdfDocument& doc_;
    double dpi_;
    PreparedPage current_;
};

} // namespace

void PdfFilePrinter::print(const QString& path, const QString& printerName) const
{
    printTo(path, *openNamedPrinter(printerName));
}

void PdfFilePrinter::printTo(const QString& path, QPrinter& printer) const
{
    requirePdfMagic(path);
    QPdfDocument doc;
    if (const auto error = doc.load(path); error != QPdfDocument::Error::None)
        throw PdfPrintError(QStringLiteral("Não foi possível abrir o PDF \"%1\": %2")
                                .arg(QFileInfo(path).fileName(), loadError(error))
                                .toStdString());
    const int pages = doc.pageCount();
    if (pages <= 0)
        throw PdfPrintError(
            QStringLiteral("O PDF \"%1\" não tem páginas.").arg(QFileInfo(path).fileName()).toStdString());
    if (pages > maxPages_)
        throw PdfPrintError(QStringLiteral("O PDF \"%1\" tem %2 páginas; o limite para impressão é %3.")
                                .arg(QFileInfo(path).fileName())
                                .arg(pages)
                                .arg(maxPages_)
                                .toStdString());
    RenderedPages rendered(doc, std::min<double>(printer.resolution(), kMaxDpi));
    printPagesTo({pages, [&rendered](int i) -> const PreparedPage& { return rendered.page(i); },
                  QFileInfo(path).fileName()},
                 printer, 1);
}

} // namespace zk::report

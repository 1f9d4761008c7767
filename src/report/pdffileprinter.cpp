/*
 * Prints an existing PDF file by running a separate rendering process that rasterises each page
 * and sends it back as raw image bytes under text header lines. printTo checks the file's first
 * bytes, starts the process with the path, resolution, pixel and memory limits and a deadline,
 * reads a header giving the load error and page count, then feeds pages one at a time through
 * RenderedPages into printPagesTo, so only the current page image is held. Every failure becomes a
 * PdfPrintError naming the file, and WithheldFile removes an output file that was painted but not
 * finished. print runs printTo inside a PrinterJob that is submitted only when printTo returns.
 */
#include "report/pdffileprinter.h"

#include "report/output.h"
#include "report/pdfrenderprocess.h"
#include "report/printsubmission.h"

#include <QCoreApplication>
#include <QDir>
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
    // A file shorter than five bytes reads fewer bytes and fails the comparison as well.
    if (file.read(5) != "%PDF-")
        throw PdfPrintError(
            QStringLiteral("O arquivo \"%1\" não é um PDF.").arg(QFileInfo(path).fileName()).toStdString());
}

QString loadError(QPdfDocument::Error error)
{
    // Error codes outside the listed ones get the generic reason.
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

[[noreturn]] void cannotOpen(const QString& path, const QString& reason)
{
    // Only the file name, not the full path, goes into the message.
    throw PdfPrintError(QStringLiteral("Não foi possível abrir o PDF \"%1\": %2")
                            .arg(QFileInfo(path).fileName(), reason)
                            .toStdString());
}

// Why the file's time ran out: its own bound, or the deadline of the files
// printed together with it.
QString timeOutReason(std::optional<std::chrono::milliseconds> ownBound)
{
    // For example, a bound of 2500 ms reads as 2.5 s.
    if (ownBound)
        return QStringLiteral("a impressão passou de %1 s e foi abandonada")
            .arg(QString::number(static_cast<double>(ownBound->count()) / 1000.0));
    return QStringLiteral("o tempo das cobranças se esgotou e a impressão foi abandonada");
}

// The pages as the rendering process sends them, one at a time and in
// order, each as an image filling a page of its own size.
class RenderedPages
{
public:
    RenderedPages(PdfRenderProcess& process, const QString& path, const PdfPrintLimits& limits,
                  QString timeOut)
        : process_(process), path_(path), maxPixels_(limits.maxPagePixels),
          maxMemory_(limits.maxRendererBytes), timeOut_(std::move(timeOut))
    {}

    // Throws PdfPrintError when the deadline has passed, the time spent
    // printing the pages before included.
    const PreparedPage& page(int index)
    {
        // Pages must be asked for as 0, 1, 2 and so on, the order in which the process writes
        // them.
        if (index != next_)
            throw PdfPrintError("As páginas do PDF são lidas em ordem.");
        ++next_;
        // Checked before each read, so the time spent painting earlier pages counts against the
        // deadline.
        if (process_.pastDeadline())
            abandoned();
        // Eight fields: PAGE, index, width and height in points, pixel width and height, image
        // format, bytes per line; each field is parsed only while ok is still true, so the first
        // bad one stops the rest.
        const QList<QByteArray> f = process_.readLine().split(' ');
        bool ok = f.size() == 8 && f[0] == "PAGE" && f[1].toInt() == index;
        const QSizeF points(ok ? f[2].toDouble(&ok) : 0, ok ? f[3].toDouble(&ok) : 0);
        const QSize pixels(ok ? f[4].toInt(&ok) : 0, ok ? f[5].toInt(&ok) : 0);
        const auto format = static_cast<QImage::Format>(ok ? f[6].toInt(&ok) : 0);
        const qint64 bytesPerLine = ok ? f[7].toLongLong(&ok) : 0;
        // The pixel count is multiplied in 64 bits before being compared with the limit.
        if (!ok || !std::isfinite(points.width()) || !std::isfinite(points.height()) || points.width() <= 0 ||
            points.height() <= 0 || pixels.width() < 1 || pixels.height() < 1 ||
            qint64(pixels.width()) * pixels.height() > maxPixels_ || !pdfrender::isSentFormat(format))
            broken(index);
        QImage image(pixels, format);
        // The stride must equal the sender's, because the bytes are read straight into the image
        // buffer below.
        if (image.isNull() || image.bytesPerLine() != bytesPerLine)
            broken(index);
        if (!process_.readExactly(reinterpret_cast<char*>(image.bits()), image.sizeInBytes()))
            broken(index);

        // One page buffer is reused, so the returned reference holds only until the next call.
        current_ = PreparedPage{};
        // Points become millimetres: 595×842 pt gives about 209.9×297.0 mm.
        current_.sizeMm = QSizeF(points.width() * 25.4 / 72.0, points.height() * 25.4 / 72.0);
        current_.landscape = points.width() > points.height();
        ImageItem item;
        item.rect = QRectF(QPointF(0, 0), current_.sizeMm);
        item.image = std::make_shared<const QImage>(std::move(image));
        item.keepAspect = false;
        current_.items.emplace_back(std::move(item));
        return current_;
    }

    [[noreturn]] void broken(int index) const
    {
        // The reason is picked in order: timeout, then the process's out-of-memory exit code, then
        // a generic drawing failure; for example, a 536870912-byte limit shows as 512 MB.
        if (process_.timedOut())
            abandoned();
        if (process_.exitCode() == pdfrender::kExitOutOfMemory)
            cannotOpen(path_, QStringLiteral("a página %1 pede mais memória que o limite de %2 MB")
                                  .arg(index + 1)
                                  .arg(maxMemory_ >> 20));
        throw PdfPrintError(
            QStringLiteral("Não foi possível desenhar a página %1 do PDF.").arg(index + 1).toStdString());
    }

    // The process's output ended or broke off before the file was read.
    [[noreturn]] void abandoned() const
    {
        // On timeout the reason is the one chosen by printTo: its own bound or the shared
        // deadline.
        cannotOpen(path_, process_.timedOut() ? timeOut_ : QStringLiteral("a leitura foi interrompida"));
    }

private:
    PdfRenderProcess& process_;
    QString path_;
    qint64 maxPixels_;
    qint64 maxMemory_;
    QString timeOut_;
    int next_ = 0;
    PreparedPage current_;
};

// A file the pages go to, held back until it is whole: a file that breaks
// off leaves nothing under the printer's output name. A printer of the print
// system gets its job only once it is whole anyway (report/printsubmission.h).
class WithheldFile
{
public:
    explicit WithheldFile(QPrinter& printer) : printer_(printer) {}
    ~WithheldFile()
    {
        // Only output that was begun and never released is removed; with no output file name there
        // is nothing to remove.
        if (!released_ && painted_ && !printer_.outputFileName().isEmpty())
            QFile::remove(printer_.outputFileName());
    }
    WithheldFile(const WithheldFile&) = delete;
    WithheldFile& operator=(const WithheldFile&) = delete;

    void painting() { painted_ = true; }
    void release() { released_ = true; }

private:
    QPrinter& printer_;
    bool painted_ = false;
    bool released_ = false;
};

} // namespace

// Delegates with default limits and the renderer beside the executable, then replaces only the
// page cap.
PdfFilePrinter::PdfFilePrinter(int maxPages) : PdfFilePrinter(PdfPrintLimits{}, rendererBesideProgram())
{
    limits_.maxPages = maxPages;
}

PdfFilePrinter::PdfFilePrinter(PdfPrintLimits limits, QString renderer)
    : limits_(limits), renderer_(std::move(renderer))
{}

QString PdfFilePrinter::rendererBesideProgram()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QString::fromLatin1(pdfrender::kProgramName));
}

void PdfFilePrinter::print(const QString& path, const QString& printerName,
                           std::optional<SteadyTime> until) const
{
    // The job goes to the print system only when printTo returns without throwing.
    PrinterJob job(printerName);
    printTo(path, job.device(), until);
    job.submit();
}

void PdfFilePrinter::printTo(const QString& path, QPrinter& printer, std::optional<SteadyTime> until) const
{
    requirePdfMagic(path);
    const SteadyTime ownEnd = limits_.clock() + limits_.bound;
    // The earlier deadline applies; for example, with a 60 s bound and until 30 s away, until
    // wins, and ownBound is false, so a timeout blames the shared deadline.
    const bool ownBound = !until || ownEnd <= *until;
    // The printer's resolution is capped at kMaxDpi.
    const double dpi = std::min<double>(printer.resolution(), kMaxDpi);
    std::unique_ptr<PdfRenderProcess> process;
    try {
        process = std::make_unique<PdfRenderProcess>(
            renderer_,
            QStringList{QFileInfo(path).absoluteFilePath(), QString::number(dpi),
                        QString::number(limits_.maxPagePixels), QString::number(limits_.maxRendererBytes)},
            ownBound ? ownEnd : *until, limits_.clock);
    } catch (const std::exception& e) {
        // A process that cannot start is reported with the exception's text.
        cannotOpen(path, QStringLiteral("o leitor de PDF \"%1\" não pôde ser iniciado (%2)")
                             .arg(renderer_, QString::fromLocal8Bit(e.what())));
    }
    RenderedPages rendered(*process, path, limits_,
                           timeOutReason(ownBound ? std::optional(limits_.bound) : std::nullopt));

    const QList<QByteArray> header = process->readLine().split(' ');
    bool ok = header.size() == 3 && header[0] == "ZKPDF";
    const int error = ok ? header[1].toInt(&ok) : 0;
    const int pages = ok ? header[2].toInt(&ok) : 0;
    // A header that is not "ZKPDF error pages" counts as an interrupted or timed-out read.
    if (!ok)
        rendered.abandoned();
    if (error != static_cast<int>(QPdfDocument::Error::None))
        cannotOpen(path, loadError(static_cast<QPdfDocument::Error>(error)));
    if (pages <= 0)
        throw PdfPrintError(
            QStringLiteral("O PDF \"%1\" não tem páginas.").arg(QFileInfo(path).fileName()).toStdString());
    // The page cap is checked before anything is painted.
    if (pages > limits_.maxPages)
        throw PdfPrintError(QStringLiteral("O PDF \"%1\" tem %2 páginas; o limite para impressão é %3.")
                                .arg(QFileInfo(path).fileName())
                                .arg(pages)
                                .arg(limits_.maxPages)
                                .toStdString());
    WithheldFile job(printer);
    printPagesTo(
        [&](IPageSink& sink) {
            for (int i = 0; i < pages; ++i) {
                // A failure reading the first page throws before painting is marked, so no output
                // file is removed.
                const PreparedPage& page = rendered.page(i);
                job.painting();
                sink.addPage(page);
            }
            // The last page's printing counts as much as the others'.
            if (process->pastDeadline())
                rendered.abandoned();
            // Set only after every page was painted within the deadline.
            job.release();
        },
        printer, 1, QFileInfo(path).fileName());
}

} // namespace zk::report

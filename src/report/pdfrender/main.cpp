// The PDF rendering process: opens one PDF file with QtPdf and writes its
// pages as images on standard output, as pdfrenderprotocol.h describes. The
// program ends it when it takes longer than its bound; nothing here needs to
// clean up after itself.
#include "report/pdfrenderprotocol.h"

#include <QCoreApplication>
#include <QImage>
#include <QPdfDocument>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool writeAll(const void* data, size_t size)
{
    return std::fwrite(data, 1, size, stdout) == size;
}

bool writeLine(const std::string& line)
{
    return writeAll(line.data(), line.size());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: %s <arquivo.pdf> <dpi> <pixels por página>\n", argv[0]);
        return 2;
    }
    const double dpi = std::strtod(argv[2], nullptr);
    const long long maxPixels = std::strtoll(argv[3], nullptr, 10);
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);

    QPdfDocument doc;
    const auto error = doc.load(path);
    const int pages = error == QPdfDocument::Error::None ? doc.pageCount() : 0;
    if (!writeLine("ZKPDF " + std::to_string(static_cast<int>(error)) + ' ' + std::to_string(pages) + '\n') ||
        std::fflush(stdout) != 0 || error != QPdfDocument::Error::None)
        return error == QPdfDocument::Error::None ? 1 : 0;

    for (int i = 0; i < pages; ++i) {
        const QSizeF points = doc.pagePointSize(i);
        const QSize pixels = zk::report::pdfrender::pagePixels(points, dpi, maxPixels);
        QImage image = pixels.isEmpty() ? QImage() : doc.render(i, pixels);
        if (!image.isNull() && !zk::report::pdfrender::isSentFormat(image.format()))
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            if (!writeLine("FAIL " + std::to_string(i) + '\n'))
                return 1;
            std::fflush(stdout);
            return 0;
        }
        char header[256];
        std::snprintf(header, sizeof header, "PAGE %d %.17g %.17g %d %d %d %lld\n", i, points.width(),
                      points.height(), image.width(), image.height(), static_cast<int>(image.format()),
                      static_cast<long long>(image.bytesPerLine()));
        if (!writeLine(header) || !writeAll(image.constBits(), static_cast<size_t>(image.sizeInBytes())))
            return 1;
        std::fflush(stdout);
    }
    return 0;
}

#pragma once
// What the program and its PDF rendering process (pdfrender/) say to each
// other, and the one rule both apply to a page's size in pixels.
//
// The process is started with the file, the resolution, the pixel cap and
// its memory cap:
//   ZelkoriaImpressaoPdf <file> <dpi> <max pixels per page> <max memory bytes>
// (the memory it may take beyond what it holds before opening the file; past
// it an allocation fails and the process ends without finishing the page)
// and writes on its standard output, in this order:
//   "ZKPDF <load error> <pages>\n"   load error 0 when the file opened;
//                                     nothing follows otherwise
//   for each page, in order:
//   "PAGE <index> <width pt> <height pt> <width px> <height px> <format> <bytes per line>\n"
//   followed by height x bytes-per-line bytes of the image, or
//   "FAIL <index>\n" when the page could not be drawn (nothing follows).
// The reader trusts none of it: every number is checked against the cap.
// The process exits with kExitOutOfMemory when the memory cap stopped it.
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <algorithm>
#include <cmath>

namespace zk::report::pdfrender {

constexpr const char* kProgramName = "ZelkoriaImpressaoPdf";
// About 200 MB of image a page: a whole A3 sheet at 600 dpi still fits.
constexpr qint64 kDefaultMaxPagePixels = 50'000'000;
// Room for the largest page's image several times over (the library draws
// layers and masks into images of their own) and the file's own pictures.
constexpr qint64 kDefaultMaxMemoryBytes = qint64(1) << 30;
constexpr int kExitOutOfMemory = 3;

// The image formats a page is sent in: 32 bits a pixel.
inline bool isSentFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// The pixels a page of the size in points takes at dpi, the resolution
// scaled down so the page stays within maxPixels; an empty size when the
// page's size is not a real one (zero, negative, NaN or infinite).
inline QSize pagePixels(QSizeF points, double dpi, qint64 maxPixels)
{
    if (!std::isfinite(points.width()) || !std::isfinite(points.height()) || points.width() <= 0 ||
        points.height() <= 0 || !(dpi > 0) || maxPixels < 1)
        return {};
    double w = points.width() / 72.0 * dpi;
    double h = points.height() / 72.0 * dpi;
    if (w * h > static_cast<double>(maxPixels)) {
        const double scale = std::sqrt(static_cast<double>(maxPixels) / (w * h));
        w *= scale;
        h *= scale;
    }
    // Rounded down so the cap holds; a sliver of a page keeps one pixel.
    const double side = static_cast<double>(maxPixels);
    return QSize(static_cast<int>(std::clamp(std::floor(w), 1.0, std::min(side, 1e9))),
                 static_cast<int>(std::clamp(std::floor(h), 1.0, std::min(side, 1e9))));
}

} // namespace zk::report::pdfrender

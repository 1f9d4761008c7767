// The PDF rendering process: opens one PDF file with QtPdf and writes its
// pages as images on standard output, as pdfrenderprotocol.h describes. It
// caps its own memory before it opens the file, and the program ends it when
// it takes longer than its bound; nothing here needs to clean up after
// itself.
#include "report/pdfrenderprotocol.h"

#include <QCoreApplication>
#include <QImage>
#include <QPdfDocument>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The process's private writable memory now, in bytes; -1 when unknown.
long long privateMemoryNow()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    long long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmData:", 7) == 0) {
            kib = std::strtoll(line + 7, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib < 0 ? -1 : kib * 1024;
}

// Caps what the file may make this process take, over what it holds now.
// The cap is on private writable memory rather than on address space: the
// PDF library and the sanitizers reserve large ranges they never touch, and
// those stay outside it, while every page of heap counts.
bool capMemory(long long extra)
{
    const long long now = privateMemoryNow();
    if (now < 0 || extra < 1)
        return false;
    const rlimit cap{static_cast<rlim_t>(now + extra), static_cast<rlim_t>(now + extra)};
    return ::setrlimit(RLIMIT_DATA, &cap) == 0;
}

// Called when an allocation fails, which under the cap means the file asked
// for more than it may: says so by the exit code, without the allocations an
// exception's unwinding would need.
[[noreturn]] void outOfMemory()
{
    static const char message[] = "ZelkoriaImpressaoPdf: o PDF pede mais memória que o limite\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(zk::report::pdfrender::kExitOutOfMemory);
}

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
    if (argc != 5) {
        std::fprintf(stderr, "uso: %s <arquivo.pdf> <dpi> <pixels por página> <bytes de memória>\n", argv[0]);
        return 2;
    }
    const double dpi = std::strtod(argv[2], nullptr);
    const long long maxPixels = std::strtoll(argv[3], nullptr, 10);
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    // No file is opened without its cap: a process that cannot set it writes
    // nothing on its output, and the program refuses the file.
    if (!capMemory(std::strtoll(argv[4], nullptr, 10))) {
        std::perror("setrlimit");
        return 2;
    }
    std::set_new_handler(outOfMemory);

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

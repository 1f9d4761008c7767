// The invoice page (DANFE) of a 60-item and a 990-item (the most one may hold) NF-e, from the XML
// bytes to a PDF file: read, lay out, draw page by page. Prints the median
// time of each and the peak memory the process reached after each size, so
// growth with the item count shows. Goal: 60 items under 150 ms, 990 under
// 1.5 s, memory flat in the item count (pages are drawn one at a time).
#include "bench_support.h"
#include "report/danfe/danfelayout.h"
#include "report/danfe/nfereader.h"
#include "report/output.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;

// The one-item invoice with its item repeated to the count.
QByteArray invoiceWith(int items)
{
    QFile f(QStringLiteral(ZK_NFE_FIXTURES "/nfe_um_item.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray xml = f.readAll();
    const qsizetype start = xml.indexOf("      <det ");
    const qsizetype end = xml.indexOf("</det>") + 7;
    const QByteArray det = xml.mid(start, end - start);
    QByteArray all;
    for (int i = 0; i < items; ++i)
        all += QByteArray(det).replace("<cProd>1001</cProd>",
                                       "<cProd>" + QByteArray::number(1000 + i) + "</cProd>");
    return xml.replace(start, end - start, all);
}

long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

struct Run
{
    double seconds;
    int pages;
};

Run once(const QByteArray& xml, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    const zk::report::DanfeLayout layout(zk::report::readNfe(xml));
    zk::report::writePdf(layout.pages(), path);
    return {timer.nsecsElapsed() / 1e9, layout.pageCount()};
}

void measure(int items, double goalSeconds, const QTemporaryDir& dir)
{
    const QByteArray xml = invoiceWith(items);
    const QString path = dir.filePath(QStringLiteral("danfe-%1.pdf").arg(items));
    once(xml, path); // warm-up: fonts and caches
    std::vector<double> times;
    int pages = 0;
    for (int run = 0; run < kRuns; ++run) {
        const Run r = once(xml, path);
        times.push_back(r.seconds);
        pages = r.pages;
    }
    const double median = zk::bench::median(times);
    std::printf("  %4d items, %2d pages: %.3f s median of %d (goal < %.3f s) %s; peak memory so far %ld KB\n",
                items, pages, median, kRuns, goalSeconds, median < goalSeconds ? "OK" : "ABOVE GOAL",
                peakKb());
}

} // namespace

int main(int argc, char** argv)
{
    zk::bench::useOffscreenWhenHeadless();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("danfe: NF-e XML to PDF through the invoice layout\n");
    measure(60, 0.150, dir);
    measure(990, 1.5, dir);
    return 0;
}

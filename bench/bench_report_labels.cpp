// Default labels, one per page (text, price, EAN-13, unit, code), through
// the report layer to a PDF file, against the same texts and barcodes drawn
// straight onto a QPdfWriter with QPainter; 1,000 and 20,000 labels. Each
// run is a child process of its own, so its peak memory (VmHWM) is its own.
// Goals: time at most 1.5x the straight drawing at both sizes, peak memory
// at 20,000 labels at most 1.5x the straight drawing's. Last, the time to
// register the 100,000 fields of one wide record in a memory table.
#include "bench_support.h"
#include "report/labelrecordfields.h"
#include "report/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <zint.h>

namespace {

constexpr int kRunsAtSmallSize = 5;

QString barcodeFor(int i)
{
    // "299" + 9-digit code + EAN-13 check digit, as the label records carry.
    const QString body = QStringLiteral("299%1").arg(i, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int k = 0; k < 12; ++k)
        sum += body[k].digitValue() * (k % 2 ? 3 : 1);
    return body + QString::number((10 - sum % 10) % 10);
}

std::shared_ptr<zk::report::MemoryDataSource> records(int labels)
{
    auto t = std::make_shared<zk::report::MemoryDataSource>(zk::report::labelRecordFields());
    for (int i = 0; i < labels; ++i) {
        const double price = 3.5 + i * 1.25;
        t->appendRow({i,
                      QStringLiteral("Produto de teste número %1").arg(i),
                      1,
                      price,
                      0.0,
                      QString(),
                      i,
                      QStringLiteral("UN"),
                      static_cast<qlonglong>(i),
                      barcodeFor(i),
                      QString(),
                      0,
                      QString(),
                      0.0,
                      0.0,
                      0.0,
                      QString(),
                      QString(),
                      QString(),
                      price,
                      price,
                      0.0,
                      QString()});
    }
    return t;
}

double engineRun(const QString& path, const std::shared_ptr<zk::report::MemoryDataSource>& data)
{
    QElapsedTimer timer;
    timer.start();
    zk::report::Report report;
    // The built-in label, each label on a page of its own.
    QByteArray xml = zk::report::builtInTemplateBytes(zk::report::BuiltInTemplate::DefaultLabel);
    xml.replace("<TfrxMasterData ", "<TfrxMasterData StartNewPage=\"True\" ");
    report.loadFromBytes(xml);
    report.addDataSet(QStringLiteral("fsProdutosEtiqueta"), data);
    report.exportPdf(path);
    return timer.nsecsElapsed() / 1e9;
}

QFont font(int px, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(std::max(1, static_cast<int>(px * 25.4 / 96.0 * 100)));
    f.setBold(bold);
    return f;
}

void drawEan(QPainter& p, const QString& code, const QRectF& r, const QFont& f)
{
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_EANX_CHK;
    s->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray data = code.toLatin1();
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) < ZINT_ERROR &&
        ZBarcode_Buffer_Vector(s, 0) < ZINT_ERROR) {
        const double sx = r.width() / s->vector->width;
        const double sy = r.height() / s->vector->height;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (auto* b = s->vector->rectangles; b; b = b->next)
            p.drawRect(QRectF(r.x() + b->x * sx, r.y() + b->y * sy, b->width * sx, b->height * sy));
        p.setPen(Qt::black);
        p.setFont(f);
        for (auto* t = s->vector->strings; t; t = t->next)
            p.drawText(QPointF(r.x() + t->x * sx, r.y() + t->y * sy),
                       QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length));
    }
    ZBarcode_Delete(s);
}

// The same label, laid out by hand: one label per 100 x 60 mm page.
double straightRun(const QString& path, const std::shared_ptr<zk::report::MemoryDataSource>& data)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QSizeF(100, 60), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    const double k = writer.logicalDpiX() / 25.4 / 100.0;
    const QFont fDesc = font(15, true), fRs = font(16, true), fPrice = font(32, true), fBar = font(11, false),
                fUnit = font(13, false), fCode = font(12, false);
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    auto mm = [](double l, double t, double w, double h) {
        return QRectF(l * 100, t * 100, w * 100, h * 100);
    };
    for (int i = 0; i < data->rowCount(); ++i) {
        if (i > 0)
            writer.newPage();
        p.resetTransform();
        p.scale(k, k);
        p.translate(100, 100);
        p.setPen(Qt::black);
        p.setFont(fDesc);
        p.drawText(mm(1, 0.2, 96, 9), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   data->value(i, 1).toString());
        p.setFont(fRs);
        p.drawText(mm(3.4, 9.6, 12.3, 5.5), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("R$:"));
        p.setFont(fPrice);
        p.drawText(mm(10.9, 8.5, 36, 9), Qt::AlignLeft | Qt::AlignTop,
                   ptBR.toString(data->value(i, 3).toDouble(), 'f', 2));
        drawEan(p, data->value(i, 9).toString(), mm(51.4, 10.9, 41.7, 15), fBar);
        p.setPen(Qt::black);
        p.setFont(fUnit);
        p.drawText(mm(3.1, 17.4, 10.3, 4.5), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Unid.:"));
        p.drawText(mm(13.6, 17.3, 26.3, 4.5), Qt::AlignLeft | Qt::AlignTop, data->value(i, 7).toString());
        p.setFont(fCode);
        p.drawText(mm(3.1, 22.5, 22, 4.5), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Cód: %1").arg(data->value(i, 8).toLongLong()));
    }
    p.end();
    return timer.nsecsElapsed() / 1e9;
}

// One measured run in this process: a short warm-up for fonts and caches,
// then the median time of the runs; prints "seconds peak-KiB".
int child(const QString& mode, int labels)
{
    QTemporaryDir dir;
    const auto run = [&](int n) {
        const auto data = records(n);
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(mode));
        return mode == QLatin1String("engine") ? engineRun(path, data) : straightRun(path, data);
    };
    run(50);
    std::vector<double> times;
    for (int i = 0, runs = labels <= 1000 ? kRunsAtSmallSize : 1; i < runs; ++i)
        times.push_back(run(labels));
    std::printf("%.4f %ld\n", zk::bench::median(times), zk::bench::peakKiB());
    return 0;
}

struct Measure
{
    double seconds = 0;
    long peakKiB = 0;
};

Measure measureOnce(const QString& mode, int labels)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), mode, QString::number(labels)});
    p.waitForFinished(-1);
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    return {out.value(0).toDouble(), out.value(1).toLong()};
}

constexpr int kChildren = 3;

// Engine and straight children alternate, so a change in the machine's load
// falls on both; each gives the median time and the highest peak.
std::pair<Measure, Measure> measure(int labels)
{
    std::vector<double> engineTimes;
    std::vector<double> straightTimes;
    Measure e;
    Measure s;
    for (int i = 0; i < kChildren; ++i) {
        const Measure one = measureOnce(QStringLiteral("engine"), labels);
        const Measure other = measureOnce(QStringLiteral("straight"), labels);
        engineTimes.push_back(one.seconds);
        straightTimes.push_back(other.seconds);
        e.peakKiB = std::max(e.peakKiB, one.peakKiB);
        s.peakKiB = std::max(s.peakKiB, other.peakKiB);
    }
    e.seconds = zk::bench::median(engineTimes);
    s.seconds = zk::bench::median(straightTimes);
    return {e, s};
}

} // namespace

int main(int argc, char** argv)
{
    zk::bench::useOffscreenWhenHeadless();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3].toInt());
    for (const int labels : {1000, 20000}) {
        const auto [e, s] = measure(labels);
        const double timeRatio = e.seconds / s.seconds;
        const double memoryRatio = static_cast<double>(e.peakKiB) / static_cast<double>(s.peakKiB);
        std::printf("report_labels: %d labels, one per page, median of %d processes%s\n", labels, kChildren,
                    labels <= 1000 ? " of 5 runs each" : "");
        std::printf("  report layer (layout + PDF): %7.3f s  peak %6.1f MiB\n", e.seconds,
                    e.peakKiB / 1024.0);
        std::printf("  straight QPainter drawing:   %7.3f s  peak %6.1f MiB\n", s.seconds,
                    s.peakKiB / 1024.0);
        const bool timeOk = timeRatio <= 1.5;
        const bool memoryOk = labels <= 1000 || memoryRatio <= 1.5;
        std::printf("  time ratio %.2fx (goal <= 1.5x) %s; memory ratio %.2fx%s\n", timeRatio,
                    timeOk ? "OK" : "ABOVE GOAL", memoryRatio,
                    labels <= 1000 ? "" : (memoryOk ? " (goal <= 1.5x) OK" : " (goal <= 1.5x) ABOVE GOAL"));
    }
    // A record as wide as a hostile data file makes it: fields register in
    // constant time each (this took about 100 s when each one scanned them all).
    QVariantMap wide;
    for (int i = 0; i < 100000; ++i)
        wide.insert(QStringLiteral("campo_%1").arg(i), i);
    QElapsedTimer timer;
    timer.start();
    zk::report::MemoryDataSource table;
    table.appendRecord(wide);
    std::printf("memory table: 100000 fields of one record registered in %.3f s\n",
                timer.nsecsElapsed() / 1e9);
    return 0; // figures are reported, not enforced: a busy machine must not fail the run
}

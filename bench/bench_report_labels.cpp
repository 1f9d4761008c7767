// 1,000 default labels (text, price, EAN-13, unit, code) through the report
// layer to a PDF file, against the same texts and barcodes drawn straight
// onto a QPdfWriter with QPainter. Prints both times and their ratio.
// Goal: the engine under 1 s and no slower than 2x the straight drawing.
#include "bench_support.h"
#include "report/labelrecordfields.h"
#include "report/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <zint.h>

namespace {

constexpr int kLabels = 1000;
constexpr int kRuns = 5;

QString barcodeFor(int i)
{
    // "299" + 9-digit code + EAN-13 check digit, as the label records carry.
    const QString body = QStringLiteral("299%1").arg(i, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int k = 0; k < 12; ++k)
        sum += body[k].digitValue() * (k % 2 ? 3 : 1);
    return body + QString::number((10 - sum % 10) % 10);
}

std::shared_ptr<zk::report::MemoryDataSource> records()
{
    auto t = std::make_shared<zk::report::MemoryDataSource>(zk::report::labelRecordFields());
    for (int i = 0; i < kLabels; ++i) {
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
    report.loadBuiltIn(zk::report::BuiltInTemplate::DefaultLabel);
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

// The same label, laid out by hand: two labels per 100 x 60 mm page.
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
    for (int i = 0; i < kLabels; ++i) {
        if (i > 0 && i % 2 == 0)
            writer.newPage();
        p.resetTransform();
        p.scale(k, k);
        p.translate(100, 100 + (i % 2) * 2800);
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

} // namespace

int main(int argc, char** argv)
{
    zk::bench::useOffscreenWhenHeadless();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const auto data = records();
    // One warm-up of each, for fonts and caches.
    engineRun(dir.filePath(QStringLiteral("warm-engine.pdf")), data);
    straightRun(dir.filePath(QStringLiteral("warm-straight.pdf")), data);
    std::vector<double> engine;
    std::vector<double> straight;
    for (int run = 0; run < kRuns; ++run) {
        engine.push_back(engineRun(dir.filePath(QStringLiteral("engine.pdf")), data));
        straight.push_back(straightRun(dir.filePath(QStringLiteral("straight.pdf")), data));
    }
    const double e = zk::bench::median(engine);
    const double s = zk::bench::median(straight);
    std::printf("report_labels: %d labels, median of %d runs\n", kLabels, kRuns);
    std::printf("  report layer (prepare + PDF): %.3f s\n", e);
    std::printf("  straight QPainter drawing:    %.3f s\n", s);
    std::printf("  ratio: %.2fx  (goal: < 1 s and <= 2x) %s\n", e / s,
                (e < 1.0 && e / s <= 2.0) ? "OK" : "ABOVE GOAL");
    return 0;
}

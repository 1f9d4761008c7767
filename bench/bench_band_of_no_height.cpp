// A master band of no height carrying 200 barcodes, over 8,000 rows: every
// row lands on the same spot, 1,600,000 barcodes in all. The object bound
// refuses the job before anything is laid out; this measures that refusal,
// and, with the bound lifted, what drawing such a job costs per barcode on a
// tenth of the rows (the whole job, drawn, took minutes).
// Goal: the refusal well under a second.
#include "bench_support.h"
#include "pilingtemplate.h"
#include "report/layoutengine.h"
#include "report/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kBarcodes = 200;
constexpr int kRows = 8000;

// The rows' numbers, made on demand.
class Numbers : public zk::report::IDataSource
{
public:
    explicit Numbers(int rows) : rows_(rows) {}
    QStringList fieldNames() const override { return {QStringLiteral("n")}; }
    int rowCount() const override { return rows_; }
    QVariant value(int row, int) const override { return 1000000 + row; }

private:
    int rows_;
};

// Seconds to the end of the job, and whether it was refused.
std::pair<double, bool> run(int rows, bool bounded, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    zk::report::Report report;
    report.loadFromBytes(zk::test::barcodesOnABandOfNoHeight(kBarcodes));
    report.addDataSet(QStringLiteral("D"), std::make_shared<Numbers>(rows));
    if (!bounded) {
        zk::report::LayoutLimits limits;
        limits.maxObjects = std::numeric_limits<qint64>::max() / 2;
        report.setLayoutLimits(limits);
    }
    bool refused = false;
    try {
        report.exportPdf(path);
    } catch (const zk::report::LayoutLimitError&) {
        refused = true;
    }
    return {timer.nsecsElapsed() / 1e9, refused};
}

} // namespace

int main(int argc, char** argv)
{
    zk::bench::useOffscreenWhenHeadless();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sem_altura.pdf"));

    std::vector<double> refusals;
    bool allRefused = true;
    for (int i = 0; i < 5; ++i) {
        const auto [seconds, refused] = run(kRows, true, path);
        refusals.push_back(seconds);
        allRefused = allRefused && refused;
    }
    std::printf("%d barcodes x %d rows, bounded: %s in %.1f ms (median of 5)\n", kBarcodes, kRows,
                allRefused ? "refused" : "NOT refused", zk::bench::median(refusals) * 1000);

    const int sample = kRows / 10;
    const auto [drawn, refused] = run(sample, false, path);
    const double perBarcodeUs = drawn * 1e6 / (static_cast<double>(sample) * kBarcodes);
    std::printf(
        "bound lifted, %d rows drawn: %.1f s, %.1f us per barcode; the whole job would take ~%.0f s\n",
        sample, drawn, perBarcodeUs, perBarcodeUs * kRows * kBarcodes / 1e6);
    std::printf("goal (refusal under 1 s): %s\n",
                allRefused && zk::bench::median(refusals) < 1.0 ? "met" : "NOT met");
    return allRefused && !refused ? 0 : 1;
}

// Memory running out while pages are written is an outcome: the painter is
// ended before the failure leaves the output path, the caller gets an error
// with its reason, and no half-written PDF is left under the target's name.
#include "failing_allocator.h"
#include "report/output.h"
#include "report/report.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Rows whose reading at one row makes memory run out from then on.
class RunsOutAtRow : public IDataSource
{
public:
    RunsOutAtRow(int rows, int failAt, long failures) : rows_(rows), failAt_(failAt), failures_(failures) {}
    QStringList fieldNames() const override { return {QStringLiteral("n")}; }
    int rowCount() const override { return rows_; }
    // Reading row failAt_ switches the failure on, so later allocations in the job fail. Rows read
    // before it have already laid out their pages. The column is ignored, and every field returns
    // the row number.
    QVariant value(int row, int) const override
    {
        if (row == failAt_)
            failAllocations(true, failures_);
        return row;
    }

private:
    int rows_;
    int failAt_;
    long failures_;
};

// This is the same one-row-per-page layout as the long-run tests, so 50 rows give 50 pages.
QByteArray onePerPage()
{
    return templateWithBands(
        QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"%1\" DataSet=\"D\">%2</TfrxMasterData>")
            .arg(px(60), memo(QStringLiteral("N"), 0, 0, 60, 8, QStringLiteral("etiqueta [D.\"n\"]"))),
        QStringLiteral(
            "PaperWidth=\"100\" PaperHeight=\"60\" PaperSize=\"256\" LeftMargin=\"0\" TopMargin=\"0\" "
            "RightMargin=\"0\" BottomMargin=\"0\""));
}

struct Shortage
{
    const char* name;
    long failures; // allocations that fail once memory runs out; -1: all until the end of the job
};

// gtest uses this to print the case readably when an assertion fails.
void PrintTo(const Shortage& c, std::ostream* os)
{
    *os << c.name << ": " << c.failures << " failing allocations";
}

class OutOfMemory : public ::testing::TestWithParam<Shortage>
{
};

TEST_P(OutOfMemory, WhileWritingAPdfIsAFailureWithItsReasonAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etiquetas.pdf"));
    Report report;
    report.loadFromBytes(onePerPage());
    // Memory runs out at row 20 of 50, so pages have already been written when the shortage
    // begins.
    report.addDataSet(QStringLiteral("D"), std::make_shared<RunsOutAtRow>(50, 20, GetParam().failures));
    bool failed = false;
    try {
        report.exportPdf(path);
    } catch (const std::exception& e) {
        // The failure is switched off first, so building the message string and the assertions
        // below can allocate.
        failAllocations(false);
        failed = true;
        const std::string what = e.what();
        // The error is accepted either as the report's own shortage message or as a bare
        // std::bad_alloc passed through unchanged.
        EXPECT_TRUE(what.find("Memória insuficiente") != std::string::npos || what == "std::bad_alloc")
            << what;
    }
    // The failure is switched off again for the path where nothing threw, so the rest of the test
    // can allocate.
    failAllocations(false);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(QFile::exists(path));
    // Memory back, the same report writes whole.
    report.clearDataSets();
    report.addDataSet(QStringLiteral("D"), std::make_shared<GeneratedRows>(50));
    EXPECT_EQ(report.exportPdf(path), 50);
    EXPECT_EQ(pdfPageCount(path), 50);
}

TEST_P(OutOfMemory, WhilePrintingIsAFailureWithItsReasonAndTheNextJobPrints)
{
    QTemporaryDir dir;
    Report report;
    report.loadFromBytes(onePerPage());
    report.addDataSet(QStringLiteral("D"), std::make_shared<RunsOutAtRow>(50, 20, GetParam().failures));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("falha.pdf")));
        EXPECT_THROW(report.printTo(printer), std::exception);
        failAllocations(false);
    }
    report.clearDataSets();
    report.addDataSet(QStringLiteral("D"), std::make_shared<GeneratedRows>(50));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("inteiro.pdf")));
    EXPECT_EQ(report.printTo(printer), 50);
    EXPECT_EQ(pdfPageCount(dir.filePath(QStringLiteral("inteiro.pdf"))), 50);
}

// The three cases are one failed allocation, a hundred, and every allocation until
// failAllocations(false).
INSTANTIATE_TEST_SUITE_P(Report, OutOfMemory,
                         ::testing::Values(Shortage{"OneAllocationFails", 1},
                                           Shortage{"AHundredAllocationsFail", 100},
                                           Shortage{"EveryAllocationFailsUntilTheJobEnds", -1}),
                         RowName{});

} // namespace

// Long print runs: pages stream to the PDF as they are laid out, so a run is
// written whole; what a bound refuses is refused before anything is written,
// with a clear message; a page holds a bounded amount; and a roll longer
// than the tallest page the output takes is cut into pages.
#include "report/layoutengine.h"
#include "report/output.h"
#include "report/report.h"
#include "report_test_support.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Zero margins leave the whole paper height for bands, so a band as tall as the paper fills a page
// exactly.
const QString kNoMargins =
    QStringLiteral("LeftMargin=\"0\" TopMargin=\"0\" RightMargin=\"0\" BottomMargin=\"0\"");

// One row per page: a band as tall as the page.
QByteArray onePerPage()
{
    return templateWithBands(
        QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"%1\" DataSet=\"D\">%2</TfrxMasterData>")
            .arg(px(60), memo(QStringLiteral("N"), 0, 0, 60, 8, QStringLiteral("etiqueta [D.\"n\"]"))),
        QStringLiteral("PaperWidth=\"100\" PaperHeight=\"60\" PaperSize=\"256\" ") + kNoMargins);
}

// Puts known bytes at the target before a job runs, so a test can show that a refused or failed
// write left the earlier file as it was. The QFile closes when it goes out of scope, before the
// path is returned.
QString writeOld(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("saida.pdf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("anterior");
    return path;
}

// A report of a template over n generated rows in dataset "D".
class LongRun : public ::testing::Test
{
protected:
    // Every template here reads dataset "D", so the generated rows are attached under that name.
    void load(const QByteArray& xml, int rows)
    {
        report.loadFromBytes(xml);
        report.addDataSet(QStringLiteral("D"), std::make_shared<GeneratedRows>(rows));
    }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    Report report;
    QTemporaryDir dir;
};

// With one row per page, 10001 rows must give 10001 as the returned count and as the PDF's page
// count. The text of the first and last pages shows the rows came out in order, from 0 through
// 10000.
TEST_F(LongRun, MoreLabelsThanTheOldPageBoundAreWrittenWhole)
{
    load(onePerPage(), 10001);
    const QString path = file("longo.pdf");
    EXPECT_EQ(report.exportPdf(path), 10001);
    EXPECT_EQ(pdfPageCount(path), 10001);
    EXPECT_EQ(pdfPageText(path, 1).trimmed(), QStringLiteral("etiqueta 0"));
    EXPECT_EQ(pdfPageText(path, 10001).trimmed(), QStringLiteral("etiqueta 10000"));
}

TEST_F(LongRun, AJobPastTheRowBoundIsRefusedBeforeAnythingIsWritten)
{
    // Two million rows is past the row bound that the message must name, 1000000.
    load(onePerPage(), 2000000);
    const QString path = writeOld(dir);
    try {
        report.exportPdf(path);
        // This is reached only if exportPdf returned instead of throwing.
        FAIL() << "two million rows were written";
    } catch (const LayoutLimitError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("1000000 linhas")), -1) << e.what();
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("nada foi impresso")), -1) << e.what();
    }
    EXPECT_EQ(readFile(path), QByteArray("anterior"));
    // The same bound stops prepare, so a preview is refused too, not just the PDF.
    EXPECT_THROW(report.prepare(), LayoutLimitError);

    // A printer is never asked to start such a job either.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file("impressora.pdf"));
    EXPECT_THROW(report.printTo(printer), LayoutLimitError);
    // The printer was never started, so its output file does not exist.
    EXPECT_FALSE(QFile::exists(file("impressora.pdf")));
}

TEST_F(LongRun, ThePreviewRefusesMorePagesThanItHoldsWhileThePdfTakesThemAll)
{
    load(onePerPage(), 6);
    LayoutLimits limits;
    // Five pages for six rows: prepare holds every page and must refuse. exportPdf streams its
    // pages, so it writes all six under the same limits.
    limits.maxPages = 5;
    report.setLayoutLimits(limits);
    try {
        report.prepare();
        FAIL() << "six pages held past a bound of five";
    } catch (const LayoutLimitError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("5 páginas")), -1) << e.what();
    }
    EXPECT_EQ(report.exportPdf(file("seis.pdf")), 6);
    EXPECT_EQ(pdfPageCount(file("seis.pdf")), 6);
}

TEST_F(LongRun, BandsOfNoHeightSpreadOverPagesInsteadOfPilingOntoOne)
{
    // Bands of height 0 take no room, so nothing on height alone would ever start a new page.
    load(templateWithBands(
             QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"0\" DataSet=\"D\">%1</TfrxMasterData>")
                 .arg(memo(QStringLiteral("N"), 0, 0, 60, 8, QStringLiteral("[D.\"n\"]")))),
         1000);
    LayoutLimits limits;
    // Each row's band holds one memo. With 100 items allowed per page, 1000 rows must give exactly
    // 10 pages of 100 items each.
    limits.maxItemsPerPage = 100;
    report.setLayoutLimits(limits);
    const auto prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 10u);
    for (const auto& page : prepared.pages)
        EXPECT_EQ(page.items.size(), 100u);
}

TEST_F(LongRun, AFailureWhileWritingLeavesNoFileAndThePreviousOneAsItWas)
{
    load(onePerPage(), 3);
    // Real laid-out pages are prepared first, so the producer below feeds the sink genuine pages
    // before it fails.
    const auto prepared = report.prepare();
    const QString path = writeOld(dir);
    // Two pages go to the sink, then the producer throws, which is a failure partway through the
    // write.
    const PageProducer failing = [&](IPageSink& sink) {
        sink.addPage(prepared.pages.at(0));
        sink.addPage(prepared.pages.at(1));
        throw OutputError("falha no meio");
    };
    EXPECT_THROW(writePdf(failing, path, QString()), OutputError);
    EXPECT_EQ(readFile(path), QByteArray("anterior"));
    // The directory lists only saida.pdf, so no temporary or partial file is left beside the
    // target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("saida.pdf")});
}

// A receipt on a roll: rows of 10 mm on a page of endless height.
QByteArray roll()
{
    // Rows are px(10) high. EndlessHeight lets the page grow with its content, so the 100 of
    // PaperHeight does not cut the roll.
    return templateWithBands(
        QStringLiteral("<TfrxMasterData Name=\"M\" Height=\"%1\" DataSet=\"D\">%2</TfrxMasterData>")
            .arg(px(10), memo(QStringLiteral("N"), 0, 0, 60, 8, QStringLiteral("linha [D.\"n\"]"))),
        QStringLiteral("PaperWidth=\"80\" PaperHeight=\"100\" PaperSize=\"256\" EndlessHeight=\"True\" ") +
            kNoMargins);
}

TEST_F(LongRun, ARollLongerThanThePdfPageIsCutIntoPagesBetweenRows)
{
    // 1200 rows of 10 mm make 12000 mm. At about 5080 mm per page, that is 508 rows on each of the
    // first two pages and 184 rows on the third.
    load(roll(), 1200); // 12 m
    const QString path = file("bobina.pdf");
    EXPECT_EQ(report.exportPdf(path), 3);
    ASSERT_EQ(pdfPageCount(path), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_LE(pdfPageSizeMm(path, page).height(), kPdfMaxPageHeightMm + 0.5) << page;
    EXPECT_NEAR(pdfPageSizeMm(path, 1).height(), 5080, 10);
    const QString text = pdfText(path);
    // Rows 507 and 508 sit on either side of the first cut, so finding both shows that no row was
    // lost at the page boundary.
    for (const char* line : {"linha 0", "linha 507", "linha 508", "linha 1199"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
}

TEST_F(LongRun, AShortRollStaysOnePageCutBelowItsLastRow)
{
    load(roll(), 5);
    const QString path = file("curta.pdf");
    EXPECT_EQ(report.exportPdf(path), 1);
    // Five rows of 10 mm make 50 mm, so the endless page ends below the last row, not at the
    // paper's 100.
    EXPECT_NEAR(pdfPageSizeMm(path).height(), 50, 0.5);
}

} // namespace

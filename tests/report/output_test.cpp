// Output paths: a named printer (never the default in place of an unknown
// one), the printer path itself printed to a PDF file, and images.
#include "report/output.h"
#include "report/report.h"
#include "report_test_support.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

TEST(Printing, AnUnknownOrEmptyPrinterNameIsAnErrorNeverTheDefaultPrinter)
{
    Report report;
    withLabels(report, 1);
    // A name that is only spaces is refused as well, just like an unknown or empty name.
    EXPECT_THROW(report.print(QStringLiteral("Impressora Que Nao Existe 42")), OutputError);
    EXPECT_THROW(report.print(QString()), OutputError);
    EXPECT_THROW(report.print(QStringLiteral("   ")), OutputError);
}

TEST(Printing, ThePrinterPathPrintsLabelsAtActualSizeWithTheirCopies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impressora.pdf"));
    Report report;
    withLabels(report, 3);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Three labels take two pages, and a count of 2 prints them twice, so Produto 3 appears twice.
    printReportTo(report.prepare(), printer, 2);
    EXPECT_EQ(pdfPageCount(path), 4); // two pages of labels, twice
    // The third page is checked to be 100 x 60 mm, within 0.3 mm.
    const QSizeF size = pdfPageSizeMm(path, 3);
    EXPECT_NEAR(size.width(), 100, 0.3);
    EXPECT_NEAR(size.height(), 60, 0.3);
    EXPECT_EQ(pdfText(path).count(QStringLiteral("Produto 3")), 2);
}

// The preview's print button and silent printing give no count of their own:
// the template's count holds then, and only a count given replaces it.
TEST(Printing, WithoutACountFromTheCallerTheTemplatesOwnCopiesArePrinted)
{
    QTemporaryDir dir;
    Report report;
    report.loadFromBytes(
        templateWithBands(QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"%1\">%2</TfrxReportTitle>")
                              .arg(px(20), memo(QStringLiteral("M"), 0, 0, 80, 10, QStringLiteral("Cópia"))),
                          QStringLiteral("PaperSize=\"9\""), QStringLiteral("PrintOptions.Copies=\"3\"")));
    // The template asks for 3 copies; only an explicit count overrides it, which gives 2 and 1
    // pages.
    const struct
    {
        const char* name;
        std::function<void(QPrinter&)> print;
        int pages;
    } cases[] = {
        {"report, no count", [&](QPrinter& p) { report.printTo(p); }, 3},
        {"prepared report, no count", [&](QPrinter& p) { printReportTo(report.prepare(), p); }, 3},
        {"report, count given", [&](QPrinter& p) { report.printTo(p, 2); }, 2},
        {"prepared report, count given", [&](QPrinter& p) { printReportTo(report.prepare(), p, 1); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file, named after the case.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        c.print(printer);
        EXPECT_EQ(pdfPageCount(path), c.pages);
        EXPECT_EQ(pdfText(path).count(QStringLiteral("Cópia")), c.pages);
    }
}

TEST(Printing, ATemplateLandscapeA4PageKeepsItsOrientation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a4.pdf"));
    Report report;
    report.loadFromBytes(templateWithBands(
        QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"%1\">%2</TfrxReportTitle>")
            .arg(px(20), memo(QStringLiteral("M"), 0, 0, 100, 10, QStringLiteral("Paisagem"))),
        QStringLiteral("PaperSize=\"9\" Orientation=\"poLandscape\"")));
    const auto prepared = report.prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printReportTo(prepared, printer);
    const QSizeF size = pdfPageSizeMm(path);
    EXPECT_NEAR(size.width(), 297, 0.5);
    EXPECT_NEAR(size.height(), 210, 0.5);
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("Paisagem")));
}

TEST(Printing, ZeroPagesPrintNothingAndSucceed)
{
    Report report;
    withLabels(report, 0);
    // With zero labels and printing of empty reports turned off there are no pages, and no PDF
    // file is created at all.
    report.setPrintIfEmpty(false);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("vazio.pdf")));
    EXPECT_NO_THROW(printReportTo(report.prepare(), printer));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("vazio.pdf"))));
}

TEST(Output, PdfToAnUnwritablePlaceIsAnError)
{
    Report report;
    withLabels(report, 1);
    EXPECT_THROW(report.exportPdf(QStringLiteral("/nao/existe/saida.pdf")), OutputError);
}

TEST(Output, PageImagesHaveThePageSizeAtTheAskedResolution)
{
    Report report;
    withLabels(report, 1);
    // At 254 dpi there are 10 pixels per mm, so the 100 x 60 mm label is 1000 x 600 pixels.
    const QImage img = renderPageImage(report.prepare().pages.at(0), 254);
    EXPECT_EQ(img.width(), 1000);
    EXPECT_EQ(img.height(), 600);
}

TEST(Output, AnEndlessRollOfManyMetresRendersAtAReducedResolution)
{
    PreparedPage page;
    page.sizeMm = QSizeF(80, 60000);
    // 60,000 mm at 300 dpi would be about 708,661 pixels high; the render must stay within 32,000
    // pixels of height and 64 million pixels in all.
    const QImage img = renderPageImage(page, 300);
    ASSERT_FALSE(img.isNull());
    EXPECT_LE(img.height(), 32000);
    EXPECT_LE(static_cast<qint64>(img.width()) * img.height(), 64LL * 1000 * 1000);
}

} // namespace

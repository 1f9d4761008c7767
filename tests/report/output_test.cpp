// Output paths: a named printer (never the default in place of an unknown
// one), the printer path itself printed to a PDF file, images and the preview.
#include "report/output.h"
#include "report/previewdialog.h"
#include "report/report.h"
#include "report_test_support.h"

#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

Report& labels(Report& report, int count)
{
    report.loadBuiltIn(BuiltInTemplate::DefaultLabel);
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.append(labelRecord(QStringLiteral("Produto %1").arg(i + 1), 5, QStringLiteral("2990000001238"),
                                QStringLiteral("UN"), i));
    report.addDataSet(QStringLiteral("fsProdutosEtiqueta"), table(labelFields(), rows));
    return report;
}

TEST(Printing, AnUnknownOrEmptyPrinterNameIsAnErrorNeverTheDefaultPrinter)
{
    Report report;
    labels(report, 1);
    EXPECT_THROW(report.print(QStringLiteral("Impressora Que Nao Existe 42")), OutputError);
    EXPECT_THROW(report.print(QString()), OutputError);
    EXPECT_THROW(report.print(QStringLiteral("   ")), OutputError);
}

TEST(Printing, ThePrinterPathPrintsLabelsAtActualSizeWithTheirCopies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impressora.pdf"));
    Report report;
    labels(report, 3);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printReportTo(report.prepare(), printer, 2);
    EXPECT_EQ(pdfPageCount(path), 4); // two pages of labels, twice
    const QSizeF size = pdfPageSizeMm(path, 3);
    EXPECT_NEAR(size.width(), 100, 0.3);
    EXPECT_NEAR(size.height(), 60, 0.3);
    EXPECT_EQ(pdfText(path).count(QStringLiteral("Produto 3")), 2);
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
    labels(report, 0);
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
    labels(report, 1);
    EXPECT_THROW(report.exportPdf(QStringLiteral("/nao/existe/saida.pdf")), OutputError);
}

TEST(Output, PageImagesHaveThePageSizeAtTheAskedResolution)
{
    Report report;
    labels(report, 1);
    const QImage img = renderPageImage(report.prepare().pages.at(0), 254);
    EXPECT_EQ(img.width(), 1000);
    EXPECT_EQ(img.height(), 600);
}

TEST(Output, AnEndlessRollOfManyMetresRendersAtAReducedResolution)
{
    PreparedPage page;
    page.sizeMm = QSizeF(80, 60000);
    const QImage img = renderPageImage(page, 300);
    ASSERT_FALSE(img.isNull());
    EXPECT_LE(img.height(), 32000);
    EXPECT_LE(static_cast<qint64>(img.width()) * img.height(), 64LL * 1000 * 1000);
}

TEST(Preview, NavigatesPagesZoomsAndSavesAsPdf)
{
    Report report;
    labels(report, 5);
    PreviewDialog dialog(report.prepare(), {});
    EXPECT_EQ(dialog.pageCount(), 3);
    EXPECT_EQ(dialog.pageLabelText(), QStringLiteral("Página 1 de 3"));
    dialog.showPage(2);
    EXPECT_EQ(dialog.pageLabelText(), QStringLiteral("Página 3 de 3"));
    dialog.showPage(99);
    EXPECT_EQ(dialog.currentPage(), 2);
    dialog.showPage(-1);
    EXPECT_EQ(dialog.currentPage(), 0);
    dialog.setZoom(2.0);
    EXPECT_DOUBLE_EQ(dialog.zoom(), 2.0);
    QTemporaryDir dir;
    ASSERT_TRUE(dialog.saveAsPdf(dir.filePath(QStringLiteral("previa.pdf"))));
    EXPECT_EQ(pdfPageCount(dir.filePath(QStringLiteral("previa.pdf"))), 3);
}

struct PreviewButtonsCase
{
    bool allowZoom;
    bool offersPrint;
    QStringList buttons;
};

class PreviewButtons : public ::testing::TestWithParam<PreviewButtonsCase>
{
};

// The label preview offers zoom and print; the documents preview neither.
TEST_P(PreviewButtons, ShowOnlyWhatTheCallerOffersInPortuguese)
{
    const auto& c = GetParam();
    Report report;
    labels(report, 3);
    PreviewOptions options;
    options.allowZoom = c.allowZoom;
    if (c.offersPrint)
        options.print = [] {
        };
    PreviewDialog dialog(report.prepare(), options);
    QStringList texts;
    for (const auto* b : dialog.findChildren<QPushButton*>())
        texts.append(b->text());
    EXPECT_EQ(texts, c.buttons);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Visualizar Impressão"));
    auto* zoomBox = dialog.findChild<QComboBox*>();
    ASSERT_EQ(zoomBox != nullptr, c.allowZoom);
    if (zoomBox) {
        dialog.setZoom(2.0);
        EXPECT_EQ(zoomBox->currentText(), QStringLiteral("200%"));
        zoomBox->setCurrentIndex(0);
        EXPECT_DOUBLE_EQ(dialog.zoom(), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PreviewButtons,
                         ::testing::Values(PreviewButtonsCase{true,
                                                              true,
                                                              {"Primeira", "Anterior", "Próxima", "Última",
                                                               "Salvar como PDF", "Imprimir", "Fechar"}},
                                           PreviewButtonsCase{false,
                                                              false,
                                                              {"Primeira", "Anterior", "Próxima", "Última",
                                                               "Salvar como PDF", "Fechar"}}));

TEST(Preview, AReportWithoutPagesOpensNoWindow)
{
    Report report;
    labels(report, 0);
    report.setPrintIfEmpty(false);
    EXPECT_EQ(report.preview(nullptr), QDialog::Rejected);
}

TEST(Preview, ShowsAnEmptyReportWithoutFailing)
{
    PreviewDialog dialog(PreparedReport{}, {});
    EXPECT_EQ(dialog.pageCount(), 0);
    EXPECT_EQ(dialog.pageLabelText(), QStringLiteral("Nenhuma página"));
    dialog.showPage(1);
}

} // namespace

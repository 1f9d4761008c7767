// The preview: page navigation, zoom, saving as PDF, and the buttons each
// caller offers, in Portuguese.
#include "report/screens/preview.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

TEST(Preview, NavigatesPagesZoomsAndSavesAsPdf)
{
    Report report;
    withLabels(report, 5);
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
    const char* name;
    bool allowZoom;
    bool offersPrint;
    QStringList buttons;
};

void PrintTo(const PreviewButtonsCase& c, std::ostream* os)
{
    *os << (c.allowZoom ? "zoom" : "no zoom") << ", " << (c.offersPrint ? "print" : "no print") << ": "
        << c.buttons.join(QStringLiteral(", ")).toStdString();
}

class PreviewButtons : public ::testing::TestWithParam<PreviewButtonsCase>
{
};

// The label preview offers zoom and print; the documents preview neither.
TEST_P(PreviewButtons, ShowOnlyWhatTheCallerOffersInPortuguese)
{
    const auto& c = GetParam();
    Report report;
    withLabels(report, 3);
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
                         ::testing::Values(PreviewButtonsCase{"LabelPreview",
                                                              true,
                                                              true,
                                                              {"Primeira", "Anterior", "Próxima", "Última",
                                                               "Salvar como PDF", "Imprimir", "Fechar"}},
                                           PreviewButtonsCase{"DocumentPreview",
                                                              false,
                                                              false,
                                                              {"Primeira", "Anterior", "Próxima", "Última",
                                                               "Salvar como PDF", "Fechar"}}),
                         RowName{});

TEST(Preview, AReportWithoutPagesOpensNoWindow)
{
    Report report;
    withLabels(report, 0);
    report.setPrintIfEmpty(false);
    EXPECT_EQ(preview(report, nullptr), QDialog::Rejected);
}

TEST(Preview, ShowsAnEmptyReportWithoutFailing)
{
    PreviewDialog dialog(PreparedReport{}, {});
    EXPECT_EQ(dialog.pageCount(), 0);
    EXPECT_EQ(dialog.pageLabelText(), QStringLiteral("Nenhuma página"));
    dialog.showPage(1);
}

} // namespace

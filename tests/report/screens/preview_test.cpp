// The preview: page navigation, zoom, saving as PDF, and the buttons each
// caller offers, in Portuguese.
#include "report/screens/preview.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Five labels are expected to fill three pages, so page indexes run 0 to 2 while the label counts
// from 1. showPage clamps an index outside that range to the nearest end: 99 lands on 2 and -1 on
// 0. The saved PDF is then checked to hold the same three pages.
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

// One row of the button table: whether the caller allows zoom, whether it supplies a print
// callback, and the exact button texts expected, in order.
struct PreviewButtonsCase
{
    const char* name;
    bool allowZoom;
    bool offersPrint;
    QStringList buttons;
};

// Lets gtest print a row that fails as its two flags and its expected buttons.
void PrintTo(const PreviewButtonsCase& c, std::ostream* os)
{
    *os << (c.allowZoom ? "zoom" : "no zoom") << ", " << (c.offersPrint ? "print" : "no print") << ": "
        << c.buttons.join(QStringLiteral(", ")).toStdString();
}

class PreviewButtons : public ::testing::TestWithParam<PreviewButtonsCase>
{
};

// Zoom and print as the caller offers them (the label and document previews
// offer both).
TEST_P(PreviewButtons, ShowOnlyWhatTheCallerOffersInPortuguese)
{
    const auto& c = GetParam();
    Report report;
    withLabels(report, 3);
    PreviewOptions options;
    options.allowZoom = c.allowZoom;
    // Any callable is enough to make the dialog offer "Imprimir". The empty lambda is only there
    // because the test checks that the button appears.
    if (c.offersPrint)
        options.print = [] {
        };
    PreviewDialog dialog(report.prepare(), options);
    QStringList texts;
    for (const auto* b : dialog.findChildren<QPushButton*>())
        texts.append(b->text());
    // The lists are compared whole, so the buttons must match in order as well as in text.
    EXPECT_EQ(texts, c.buttons);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Visualizar Impressão"));
    auto* zoomBox = dialog.findChild<QComboBox*>();
    // The zoom box must exist exactly when zoom is allowed. ASSERT ends the test before a missing
    // box could be used.
    ASSERT_EQ(zoomBox != nullptr, c.allowZoom);
    // Zoom and box stay in step both ways. setZoom(2.0) shows "200%", and picking the first entry
    // sets the zoom to 0.5, so that entry is the smallest step, 50%.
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
                                           PreviewButtonsCase{"NeitherZoomNorPrint",
                                                              false,
                                                              false,
                                                              {"Primeira", "Anterior", "Próxima", "Última",
                                                               "Salvar como PDF", "Fechar"}}),
                         RowName{});

// With no labels and printIfEmpty off, preparing gives no pages. preview must then return
// Rejected, even with a null parent.
TEST(Preview, AReportWithoutPagesOpensNoWindow)
{
    Report report;
    withLabels(report, 0);
    report.setPrintIfEmpty(false);
    EXPECT_EQ(preview(report, nullptr), QDialog::Rejected);
}

// A default PreparedReport has no pages. The label falls back to "Nenhuma página", and showPage(1)
// must do nothing harmful when there is no page to clamp to.
TEST(Preview, ShowsAnEmptyReportWithoutFailing)
{
    PreviewDialog dialog(PreparedReport{}, {});
    EXPECT_EQ(dialog.pageCount(), 0);
    EXPECT_EQ(dialog.pageLabelText(), QStringLiteral("Nenhuma página"));
    dialog.showPage(1);
}

// "Salvar como PDF" opens in the user's documents folder (the home folder
// when there is none), in Portuguese.
struct SaveFolderCase
{
    std::string name;
    // Whether a Documents folder is created under the temporary home before the dialog opens.
    bool hasDocuments;
    const char* expected; // under the home folder
};

class SaveFolder : public ::testing::TestWithParam<SaveFolderCase>
{
protected:
    // HOME and XDG_CONFIG_HOME are saved and then pointed into a fresh temporary directory. The
    // documents folder the dialog resolves therefore lies under a home the test controls.
    // Redirecting the config folder as well keeps the real user-dirs settings from naming some
    // other documents folder.
    void SetUp() override
    {
        for (const char* v : {"HOME", "XDG_CONFIG_HOME"})
            saved_.emplace_back(v, qgetenv(v));
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral(".config")).toUtf8());
    }
    // Writes both saved values back so later tests see the environment they started with.
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            qputenv(name, value);
    }
    QTemporaryDir home_;
    // Each variable name is paired with its previous value. The names point at string literals,
    // which outlive the fixture.
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_P(SaveFolder, OpensInTheUsersDocumentsInPortuguese)
{
    const auto& c = GetParam();
    if (c.hasDocuments) {
        // Without this folder the dialog is expected to fall back to the home itself, which is the
        // "." row.
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("Documents")));
    }
    Report report;
    withLabels(report, 1);
    PreviewDialog dialog(report.prepare(), {});
    QPushButton* save = nullptr;
    for (auto* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Salvar como PDF"))
            save = b;
    ASSERT_NE(save, nullptr);

    // The file dialog runs its own modal loop; a timer inside it reads it and
    // cancels it.
    QString folder, accept;
    // save->click() blocks inside the file dialog's modal loop. The 10 ms timer fires from within
    // that loop, finds the dialog as the active modal widget, reads it, and rejects it so click()
    // can return.
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            folder = files->directory().absolutePath();
            // The mnemonic ampersand is stripped so that "&Salvar" compares equal to "Salvar".
            accept = files->labelText(QFileDialog::Accept).remove(QLatin1Char('&'));
            files->reject();
        }
    });
    reader.start(10);
    save->click();
    // absolutePath collapses the "." row to the temporary home itself.
    EXPECT_EQ(folder, QDir(home_.filePath(QString::fromLatin1(c.expected))).absolutePath());
    EXPECT_EQ(accept, QStringLiteral("Salvar"));
}

INSTANTIATE_TEST_SUITE_P(Screens, SaveFolder,
                         ::testing::Values(SaveFolderCase{"DocumentsFolder", true, "Documents"},
                                           SaveFolderCase{"NoDocumentsFolder", false, "."}),
                         RowName{});

} // namespace

// The invoice page in the documents' preview: every sheet shown, and saved
// as the same PDF the printer gets.
#include "report/danfe/danfelayout.h"
#include "report/danfe/nfereader.h"
#include "report/screens/previewdialog.h"
#include "report_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

TEST(DanfePreview, ShowsEverySheetAndSavesThemAsPdf)
{
    const DanfeLayout layout(readNfeFile(QStringLiteral(ZK_NFE_FIXTURES "/nfe_60_itens.xml")));
    PreviewDialog dialog(layout.prepare(), {false, {}, QStringLiteral("Visualizar Impressão")});
    ASSERT_EQ(dialog.pageCount(), 2);
    dialog.showPage(1);
    EXPECT_EQ(dialog.pageLabelText(), QStringLiteral("Página 2 de 2"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    ASSERT_TRUE(dialog.saveAsPdf(pdf));
    EXPECT_EQ(pdfPageCount(pdf), 2);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("FOLHA 2/2")));
}

} // namespace

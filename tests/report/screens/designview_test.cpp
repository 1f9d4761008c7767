// The editor's picture of a page, read back from a PDF it is painted into:
// each field and expression draws what its band's first row prints, and one
// that would print nothing from it (a null number, a formatted field, a band
// with no row) shows its expression as written, so that no part of a model
// is drawn blank.
#include "report/screens/designcanvas.h"
#include "report/screens/editormodelodialog.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// A sale's item line and its total, as the sale models write them: fields
// and formatted numbers in one text, a field bound with a display format,
// and a total in the summary.
QByteArray vendaItens()
{
    const QString itens =
        memo(QStringLiteral("Linha"), 0, 0, 190, 5,
             QStringLiteral("[Itens.\"quantidade\"] x [Itens.\"nome\"] = "
                            "[FormatFloat('#,##0.00', <Itens.\"total\">)]")) +
        memo(QStringLiteral("Unitario"), 0, 6, 190, 5, QString(),
             QStringLiteral("DataSet=\"Itens\" DataField=\"unitario\" DisplayFormat.Kind=\"fkNumeric\" "
                            "DisplayFormat.FormatStr=\"%2.2n\" HideZeros=\"True\""));
    return templateWithBands(
        band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterItens"), 12, itens,
             QStringLiteral("DataSet=\"Itens\"")) +
            band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Resumo"), 6,
                 memo(QStringLiteral("Total"), 0, 0, 190, 5,
                      QStringLiteral("TOTAL R$ [FormatFloat('#,##0.00', <Itens.\"total\">)]"))),
        QStringLiteral("PaperWidth=\"200\" PaperHeight=\"60\" PaperSize=\"256\" LeftMargin=\"5\" "
                       "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\""));
}

// The texts of the editor's page picture.
QString designText(Report& report, const QTemporaryDir& dir)
{
    EditorModeloDialog dialog(report);
    const DesignView& view = dialog.findChild<DesignCanvas*>()->view();
    return paintedText(dir.filePath(QStringLiteral("desenho.pdf")), view.sizeMm(),
                       [&](QPainter& painter) { view.paint(painter); })
        .simplified();
}

struct DesignRowCase
{
    const char* name;
    QList<QVariantList> rows; // quantidade, nome, total, unitario
    QStringList shown;        // each text as the page picture draws it
};

void PrintTo(const DesignRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesignRowTable : public ::testing::TestWithParam<DesignRowCase>
{
};

TEST_P(DesignRowTable, EveryTextDrawsItsRowOrItsExpressionNeverNothing)
{
    QTemporaryDir dir;
    Report report;
    report.loadFromBytes(vendaItens(), QStringLiteral("venda"));
    report.addDataSet(QStringLiteral("Itens"), table({QStringLiteral("quantidade"), QStringLiteral("nome"),
                                                      QStringLiteral("total"), QStringLiteral("unitario")},
                                                     GetParam().rows));
    const QString text = designText(report, dir);
    for (const QString& shown : GetParam().shown)
        EXPECT_TRUE(text.contains(shown))
            << "expected: " << shown.toStdString() << "\nin: " << text.toStdString();
}

const DesignRowCase kDesignRows[] = {
    {"ARealItem",
     {{2, QStringLiteral("Arroz"), 51.8, 25.9}},
     {QStringLiteral("2 x Arroz = 51,80"), QStringLiteral("25,90"), QStringLiteral("TOTAL R$ 51,80")}},
    {"AnItemWithAnEmptyName",
     {{2, QString(""), 51.8, 0}},
     {QStringLiteral("2 x [Itens.\"nome\"] = 51,80"), QStringLiteral("[Itens.\"unitario\"]")}},
    // The sample the editor is given when no document is queued: the texts
    // hold their names, the numbers nothing.
    {"ASampleWithTextsOnly",
     {{QVariant(), QStringLiteral("nome"), QVariant(), QVariant()}},
     {QStringLiteral("[Itens.\"quantidade\"] x nome = [FormatFloat('#,##0.00', <Itens.\"total\">)]"),
      QStringLiteral("[Itens.\"unitario\"]"),
      QStringLiteral("TOTAL R$ [FormatFloat('#,##0.00', <Itens.\"total\">)]")}},
    {"NoRow",
     {},
     {QStringLiteral(
          "[Itens.\"quantidade\"] x [Itens.\"nome\"] = [FormatFloat('#,##0.00', <Itens.\"total\">)]"),
      QStringLiteral("[Itens.\"unitario\"]"),
      QStringLiteral("TOTAL R$ [FormatFloat('#,##0.00', <Itens.\"total\">)]")}},
};
INSTANTIATE_TEST_SUITE_P(DesignView, DesignRowTable, ::testing::ValuesIn(kDesignRows), RowName{});

} // namespace

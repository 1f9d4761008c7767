// Data bands nested as the template lays them out: a detail prints under
// each row of its master, a subdetail under each detail row, each with its
// own header and footer; read back from the PDF in printed order.
#include "report/layoutengine.h"
#include "report/report.h"
#include "report_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// A band of class cls with one line of text, in the order written.
QString line(const QString& cls, const QString& name, const QString& text, const QString& attributes = {})
{
    // Every band is 6 high and holds one memo covering it. The memo's name is the band's name plus
    // "Texto", so names do not collide.
    return band(cls, name, 6, memo(name + QStringLiteral("Texto"), 0, 0, 90, 6, text), attributes);
}

// The lines of the rendered report, in printed order.
QStringList printed(Report& report)
{
    // Each render goes to its own temporary PDF, which is removed on return after its text has
    // been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.pdf"));
    report.exportPdf(path);
    // Splitting on newlines, trimming, and dropping empty entries leaves one entry per printed
    // line, so whole lists can be compared.
    QStringList lines = pdfText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines;
}

// All the lines of each test fit on this single tall page, so no page break splits the printed
// order.
const QString kTallPage =
    QStringLiteral("PaperWidth=\"100\" PaperHeight=\"297\" PaperSize=\"256\" LeftMargin=\"0\" "
                   "TopMargin=\"0\" RightMargin=\"0\" BottomMargin=\"0\"");

class Nesting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Itens is not linked to Venda, so each detail run prints every item row under every sale.
        report.addDataSet(QStringLiteral("Venda"),
                          table({"numero"}, {{QStringLiteral("V1")}, {QStringLiteral("V2")}}));
        report.addDataSet(QStringLiteral("Itens"), table({"nome", "qtde"}, {{QStringLiteral("caneta"), 2},
                                                                            {QStringLiteral("lápis"), 3}}));
    }

    Report report;
};

TEST_F(Nesting, ADetailPrintsUnderEachRowOfItsMasterWithItsHeaderAndFooter)
{
    report.loadFromBytes(templateWithBands(
        line(QStringLiteral("TfrxHeader"), QStringLiteral("CabVendas"), QStringLiteral("Pedidos")) +
            line(QStringLiteral("TfrxMasterData"), QStringLiteral("M"),
                 QStringLiteral("Venda [Venda.\"numero\"]"), QStringLiteral("DataSet=\"Venda\"")) +
            line(QStringLiteral("TfrxHeader"), QStringLiteral("CabItens"), QStringLiteral("Itens")) +
            line(QStringLiteral("TfrxDetailData"), QStringLiteral("D"),
                 QStringLiteral("item [Itens.\"nome\"] [Line]"), QStringLiteral("DataSet=\"Itens\"")) +
            line(QStringLiteral("TfrxFooter"), QStringLiteral("RodItens"),
                 QStringLiteral("Total itens [SUM(<Itens.\"qtde\">)]")) +
            line(QStringLiteral("TfrxFooter"), QStringLiteral("RodVendas"),
                 QStringLiteral("Total vendas [COUNT(M)]")),
        kTallPage));
    // [Line] counts from 1 again under each sale, giving caneta 1 and lápis 2 both times. The item
    // footer sums qtde as 2 + 3 = 5 after each run. COUNT(M) counts the 2 sale rows once, at the
    // very end.
    EXPECT_EQ(printed(report), (QStringList{"Pedidos", "Venda V1", "Itens", "item caneta 1", "item lápis 2",
                                            "Total itens 5", "Venda V2", "Itens", "item caneta 1",
                                            "item lápis 2", "Total itens 5", "Total vendas 2"}));
}

TEST_F(Nesting, ASubdetailPrintsUnderEachDetailRowAndTwoDetailsFollowEachOther)
{
    // Lotes has one row, so each item gets exactly one lot line.
    report.addDataSet(QStringLiteral("Lotes"), table({"lote"}, {{QStringLiteral("L1")}}));
    report.addDataSet(QStringLiteral("Pagamentos"), table({"forma"}, {{QStringLiteral("pix")}}));
    // S prints under every row of D and still reads the current Itens row. P comes after D's whole
    // run, and Venda's current row is still visible to it.
    report.loadFromBytes(templateWithBands(
        line(QStringLiteral("TfrxMasterData"), QStringLiteral("M"),
             QStringLiteral("Venda [Venda.\"numero\"]"), QStringLiteral("DataSet=\"Venda\"")) +
            line(QStringLiteral("TfrxDetailData"), QStringLiteral("D"),
                 QStringLiteral("item [Itens.\"nome\"]"), QStringLiteral("DataSet=\"Itens\"")) +
            line(QStringLiteral("TfrxSubdetailData"), QStringLiteral("S"),
                 QStringLiteral("lote [Lotes.\"lote\"] de [Itens.\"nome\"]"),
                 QStringLiteral("DataSet=\"Lotes\"")) +
            line(QStringLiteral("TfrxDetailData"), QStringLiteral("P"),
                 QStringLiteral("pago [Pagamentos.\"forma\"] em [Venda.\"numero\"]"),
                 QStringLiteral("DataSet=\"Pagamentos\"")),
        kTallPage));
    EXPECT_EQ(printed(report),
              (QStringList{"Venda V1", "item caneta", "lote L1 de caneta", "item lápis", "lote L1 de lápis",
                           "pago pix em V1", "Venda V2", "item caneta", "lote L1 de caneta", "item lápis",
                           "lote L1 de lápis", "pago pix em V2"}));
}

TEST_F(Nesting, AGroupFooterBelowADetailClosesTheMastersGroup)
{
    // Re-adding "Venda" and "Itens" under the same names gives this test three sales and one item,
    // as the expected output shows.
    report.addDataSet(QStringLiteral("Venda"),
                      table({"numero", "cliente"}, {{QStringLiteral("V1"), QStringLiteral("Ana")},
                                                    {QStringLiteral("V2"), QStringLiteral("Ana")},
                                                    {QStringLiteral("V3"), QStringLiteral("Bia")}}));
    report.addDataSet(QStringLiteral("Itens"), table({"nome"}, {{QStringLiteral("caneta")}}));
    // Grouping by cliente puts V1 and V2 under Ana and V3 under Bia. The group footer after the
    // detail counts the sales in its group, 2 and then 1, and "fim" closes the master after the
    // last group.
    report.loadFromBytes(templateWithBands(
        line(QStringLiteral("TfrxGroupHeader"), QStringLiteral("G"),
             QStringLiteral("cliente [Venda.\"cliente\"]"),
             QStringLiteral("Condition=\"Venda.&quot;cliente&quot;\"")) +
            line(QStringLiteral("TfrxMasterData"), QStringLiteral("M"),
                 QStringLiteral("Venda [Venda.\"numero\"]"), QStringLiteral("DataSet=\"Venda\"")) +
            line(QStringLiteral("TfrxDetailData"), QStringLiteral("D"),
                 QStringLiteral("item [Itens.\"nome\"]"), QStringLiteral("DataSet=\"Itens\"")) +
            line(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GF"),
                 QStringLiteral("vendas [COUNT()]")) +
            line(QStringLiteral("TfrxFooter"), QStringLiteral("F"), QStringLiteral("fim")),
        kTallPage));
    EXPECT_EQ(printed(report),
              (QStringList{"cliente Ana", "Venda V1", "item caneta", "Venda V2", "item caneta", "vendas 2",
                           "cliente Bia", "Venda V3", "item caneta", "vendas 1", "fim"}));
}

TEST_F(Nesting, MastersSideBySideStillRunOneAfterTheOther)
{
    report.loadFromBytes(templateWithBands(
        line(QStringLiteral("TfrxMasterData"), QStringLiteral("M"),
             QStringLiteral("Venda [Venda.\"numero\"]"), QStringLiteral("DataSet=\"Venda\"")) +
            line(QStringLiteral("TfrxFooter"), QStringLiteral("F"), QStringLiteral("fim vendas")) +
            line(QStringLiteral("TfrxMasterData"), QStringLiteral("I"),
                 QStringLiteral("item [Itens.\"nome\"]"), QStringLiteral("DataSet=\"Itens\"")),
        kTallPage));
    EXPECT_EQ(printed(report),
              (QStringList{"Venda V1", "Venda V2", "fim vendas", "item caneta", "item lápis"}));
}

TEST_F(Nesting, AMasterWithoutRowsPrintsNoneOfItsDetails)
{
    // With Venda empty, only the title prints; the master prints nothing and neither does the
    // detail under it.
    report.addDataSet(QStringLiteral("Venda"), table({"numero"}, {}));
    report.loadFromBytes(templateWithBands(
        line(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), QStringLiteral("Título")) +
            line(QStringLiteral("TfrxMasterData"), QStringLiteral("M"),
                 QStringLiteral("Venda [Venda.\"numero\"]"), QStringLiteral("DataSet=\"Venda\"")) +
            line(QStringLiteral("TfrxDetailData"), QStringLiteral("D"),
                 QStringLiteral("item [Itens.\"nome\"]"), QStringLiteral("DataSet=\"Itens\"")),
        kTallPage));
    EXPECT_EQ(printed(report), QStringList{"Título"});
}

TEST_F(Nesting, NestedRowsCountTowardsTheRowBound)
{
    report.loadFromBytes(
        templateWithBands(line(QStringLiteral("TfrxMasterData"), QStringLiteral("M"),
                               QStringLiteral("[Venda.\"numero\"]"), QStringLiteral("DataSet=\"Venda\"")) +
                              line(QStringLiteral("TfrxDetailData"), QStringLiteral("D"),
                                   QStringLiteral("[Itens.\"nome\"]"), QStringLiteral("DataSet=\"Itens\"")),
                          kTallPage));
    LayoutLimits limits;
    // Six rows exactly fit the bound, so one page is prepared. At five, the nested rows go past it
    // and prepare throws.
    limits.maxRows = 6; // 2 sales + 2 x 2 items
    report.setLayoutLimits(limits);
    EXPECT_EQ(report.prepare().pages.size(), 1u);
    limits.maxRows = 5;
    report.setLayoutLimits(limits);
    EXPECT_THROW(report.prepare(), LayoutLimitError);
}

} // namespace

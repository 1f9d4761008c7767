// Band layout rendered to PDF and read back: documents on endless rolls,
// groups and totals, page breaks with page numbers, columns, stretching,
// field formats and empty reports.
#include "core/base/clock.h"
#include "report/report.h"
#include "report_test_support.h"
#include "support/event_wait.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Builds the bracketed field expression that the templates use; for example, field("I", "grupo")
// gives [I."grupo"].
QString field(const char* ds, const char* f)
{
    return QStringLiteral("[%1.\"%2\"]").arg(QLatin1String(ds), QLatin1String(f));
}

// Rows are numbered from 1, each with name Item i, quantity i and the given price. Odd rows carry
// a two-line add-on text split by CRLF, and even rows an empty one. The first count / 2 rows are
// group A and the rest are B, so items(4) puts rows 1 and 2 in A and rows 3 and 4 in B.
std::shared_ptr<MemoryDataSource> items(int count, double price = 10)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("Item %1").arg(i), i, price,
                     i % 2 ? QStringLiteral("- Borda: 1x catupiry\r\n- Comentário: sem cebola") : QString(),
                     i <= count / 2 ? QStringLiteral("A") : QStringLiteral("B")});
    // The column names must be in the same order as the values appended to each row above.
    return table({"vei_produto_nome", "vei_quantidade", "vei_valor_total", "adicionais", "grupo"}, rows);
}

// Each test writes its PDFs into its own temporary directory, which is removed when the fixture is
// destroyed.
class Layout : public ::testing::Test
{
protected:
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Exports to a PDF in that directory and reads its text back. simplified() folds line breaks
    // and runs of spaces into single spaces, so assertions can match text that spans memos and
    // lines.
    QString render(Report& report, const QString& name)
    {
        report.exportPdf(file(name));
        return pdfText(file(name)).simplified();
    }

    QTemporaryDir dir_;
};

// Builds a receipt template. It has a company title, a column header, and one stretched row per
// item with a right-aligned numeric price and an add-on memo that grows with its text. A footer
// sums the Itens band and a closing summary ends it.
QByteArray receipt()
{
    const QString bands =
        band("TfrxReportTitle", "Titulo", 10,
             memo("Empresa", 0, 0, 76, 6, "[FrDsEmpresa.\"nome_fantasia\"]")) +
        band("TfrxHeader", "Cabecalho", 6, memo("H", 0, 0, 76, 5, "Produto")) +
        band(
            "TfrxMasterData", "Itens", 6,
            memo("Nome", 0, 0, 50, 5, field("FrxDsVendaItens", "vei_produto_nome")) +
                memo(
                    "Valor", 50, 0, 26, 5, field("FrxDsVendaItens", "vei_valor_total"),
                    "HAlign=\"haRight\" DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\"") +
                memo("Adic", 0, 5, 76, 1, field("FrxDsVendaItens", "adicionais"),
                     "StretchMode=\"smActualHeight\""),
            "DataSet=\"FrxDsVendaItens\" Stretched=\"True\"") +
        band("TfrxFooter", "Rodape", 6,
             memo("Total", 0, 0, 76, 5,
                  "Total: [FormatFloat('###,###,##0.00', SUM(<FrxDsVendaItens.\"vei_valor_total\">, "
                  "Itens))]")) +
        band("TfrxReportSummary", "Resumo", 6, memo("Fim", 0, 0, 76, 5, "Obrigado pela preferência"));
    // Gives an 80 mm wide page with 2 mm margins, whose height follows the content because of
    // EndlessHeight.
    return templateWithBands(bands, QStringLiteral("PaperWidth=\"80\" PaperHeight=\"297\" PaperSize=\"256\" "
                                                   "LeftMargin=\"2\" RightMargin=\"2\" TopMargin=\"2\" "
                                                   "BottomMargin=\"2\" EndlessHeight=\"True\""));
}

// The same report is rendered twice, changing only the item set, to show that the roll's height
// follows the row count while its width stays 80 mm.
TEST_F(Layout, ReceiptOnAnEndlessRollGrowsWithItsItemsAndTotalsThem)
{
    auto company = table({"nome_fantasia"}, {{QStringLiteral("Padaria Pão Quente")}});
    Report report;
    report.loadFromBytes(receipt());
    report.addDataSet(QStringLiteral("FrDsEmpresa"), company);
    // 308.625 is exact in binary, so each row rounds half away from zero to 308,63. The footer
    // sums 4 × 308.625 = 1234.5, shown as 1.234,50.
    report.addDataSet(QStringLiteral("FrxDsVendaItens"), items(4, 308.625));
    const QString text = render(report, QStringLiteral("small.pdf"));
    // An endless-height page stays a single page however many rows it holds.
    EXPECT_EQ(pdfPageCount(file("small.pdf")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Padaria Pão Quente")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total: 1.234,50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("308,63")));
    EXPECT_TRUE(text.contains(QStringLiteral("- Comentário: sem cebola")));
    // The index comparisons check band order: header before rows, rows before footer, footer
    // before summary.
    EXPECT_TRUE(text.indexOf(QStringLiteral("Produto")) < text.indexOf(QStringLiteral("Item 1")));
    EXPECT_TRUE(text.indexOf(QStringLiteral("Item 4")) < text.indexOf(QStringLiteral("Total:")));
    EXPECT_TRUE(text.indexOf(QStringLiteral("Total:")) < text.indexOf(QStringLiteral("Obrigado")));
    const double smallHeight = pdfPageSizeMm(file("small.pdf")).height();
    EXPECT_NEAR(pdfPageSizeMm(file("small.pdf")).width(), 80, 0.2);

    // Registering a set under the same name again gives the next render 40 rows instead of 4.
    report.addDataSet(QStringLiteral("FrxDsVendaItens"), items(40));
    render(report, QStringLiteral("big.pdf"));
    EXPECT_EQ(pdfPageCount(file("big.pdf")), 1);
    const double bigHeight = pdfPageSizeMm(file("big.pdf")).height();
    // 36 more rows of at least 6 mm, and the stretched add-on lines.
    EXPECT_GT(bigHeight, smallHeight + 36 * 6);
    // Four rows plus title, header, footer and summary keep the small roll under 120 mm, so its
    // height follows the content and not the 297 mm paper height.
    EXPECT_LT(smallHeight, 120);
}

// The group header opens on each change of grupo. The footer sums and counts only its own rows,
// while the summary sums all of Dados. With items(4), group A holds quantities 1 + 2 = 3, group B
// holds 3 + 4 = 7, and the total is 10.
TEST_F(Layout, GroupsOpenAndCloseWithSubtotalsOfTheirOwnRows)
{
    // The condition is written with &quot; because it sits inside an XML attribute.
    const QString bands =
        band("TfrxGroupHeader", "GH", 6, memo("G", 0, 0, 80, 5, "Grupo [I.\"grupo\"]"),
             "Condition=\"I.&quot;grupo&quot;\"") +
        band("TfrxMasterData", "Dados", 6, memo("N", 0, 0, 80, 5, field("I", "vei_produto_nome")),
             "DataSet=\"I\"") +
        band("TfrxGroupFooter", "GF", 6,
             memo("S", 0, 0, 80, 5, "Subtotal [SUM(<I.\"vei_quantidade\">)] linhas [COUNT()]")) +
        band("TfrxReportSummary", "R", 6,
             memo("T", 0, 0, 80, 5, "Geral [SUM(<I.\"vei_quantidade\">, Dados)]"));
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperSize=\"9\"")));
    report.addDataSet(QStringLiteral("I"), items(4));
    const QString text = render(report, QStringLiteral("groups.pdf"));
    const QStringList expected = {"Grupo A", "Item 1", "Item 2", "Subtotal 3 linhas 2",
                                  "Grupo B", "Item 3", "Item 4", "Subtotal 7 linhas 2",
                                  "Geral 10"};
    // Each search starts after the previous match, so the loop checks order as well as presence.
    qsizetype at = 0;
    for (const auto& e : expected) {
        const qsizetype found = text.indexOf(e, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << e.toStdString() << " in " << text.toStdString();
        at = found + e.size();
    }
}

TEST_F(Layout, PagesBreakBeforeTheFooterAndNumberThemselves)
{
    const QString bands =
        band("TfrxPageHeader", "PH", 10, memo("Cab", 0, 0, 100, 8, "Relatório de itens")) +
        band("TfrxMasterData", "Dados", 20, memo("N", 0, 0, 100, 8, field("I", "vei_produto_nome")),
             "DataSet=\"I\"") +
        band("TfrxPageFooter", "PF", 10, memo("Pag", 0, 0, 100, 8, "Página [Page#] de [TotalPages#]"));
    Report report;
    // A5: 210 mm - 20 mm margins - 20 mm header and footer leave room for 8 rows.
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperSize=\"11\"")));
    // At 8 rows per page, 20 rows fill pages of 8, 8 and 4. That gives 3 pages, each with its own
    // page header.
    report.addDataSet(QStringLiteral("I"), items(20));
    const QString text = render(report, QStringLiteral("pages.pdf"));
    EXPECT_EQ(pdfPageCount(file("pages.pdf")), 3);
    EXPECT_EQ(text.count(QStringLiteral("Relatório de itens")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 3 de 3")));
    // The page at index 2 must still be A5, 148 × 210 mm.
    const QSizeF size = pdfPageSizeMm(file("pages.pdf"), 2);
    EXPECT_NEAR(size.width(), 148, 0.3);
    EXPECT_NEAR(size.height(), 210, 0.3);
}

// Band columns step by ColumnWidth plus ColumnGap, 33 + 2 = 35 mm, and place rows left to right
// before moving down one band height. Items 1 to 3 form the first row, 4 to 6 the second, and item
// 7 sits 2 × 20 = 40 mm below item 1.
TEST_F(Layout, BandColumnsFillAcrossThenDown)
{
    const QString bands = band(
        "TfrxMasterData", "Etiquetas", 20, memo("N", 0, 0, 30, 8, field("I", "vei_produto_nome")),
        QStringLiteral("DataSet=\"I\" Columns=\"3\" ColumnWidth=\"%1\" ColumnGap=\"%2\"").arg(px(33), px(2)));
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperWidth=\"105\" PaperHeight=\"100\" "
                                                                 "LeftMargin=\"0\" TopMargin=\"0\" "
                                                                 "RightMargin=\"0\" BottomMargin=\"0\"")));
    report.addDataSet(QStringLiteral("I"), items(7));
    // prepare() lays out the pages without writing a PDF, so positions can be read straight from
    // the TextItems.
    const auto prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1u);
    // Positions are keyed by text; every item name is distinct, so no entry is overwritten.
    std::map<QString, QPointF> at;
    for (const auto& p : prepared.pages[0].items)
        if (const auto* t = std::get_if<TextItem>(&p))
            at[t->text] = t->rect.topLeft();
    ASSERT_EQ(at.size(), 7u);
    EXPECT_NEAR(at["Item 2"].x() - at["Item 1"].x(), 35, 0.01);
    EXPECT_NEAR(at["Item 3"].x() - at["Item 1"].x(), 70, 0.01);
    EXPECT_NEAR(at["Item 4"].x(), at["Item 1"].x(), 0.01);
    EXPECT_NEAR(at["Item 4"].y() - at["Item 1"].y(), 20, 0.01);
    EXPECT_NEAR(at["Item 7"].y() - at["Item 1"].y(), 40, 0.01);
}

// Text that comes from data is printed as it stands: its brackets are not evaluated and its tags
// are not interpreted. A memo bound by DataField uses the display format set on the data source,
// so 1234.5 shows as R$ 1.234,50.
TEST_F(Layout, FieldBoundTextUsesTheFieldPatternAndValuesArePrintedAsData)
{
    auto products = std::make_shared<MemoryDataSource>(QStringList{"descricao", "preco"});
    products->setDisplayFormat(QStringLiteral("preco"), QStringLiteral("R$ ###,###,##0.00"));
    products->appendRow({QStringLiteral("Cliente [Page#] <b>x</b> [FormatFloat('0', 1)]"), 1234.5});
    const QString bands = band(
        "TfrxMasterData", "Dados", 20,
        memo("D", 0, 0, 100, 8, field("P", "descricao")) +
            QStringLiteral("<TfrxMemoView Name=\"Preco\" Left=\"0\" Top=\"%1\" Width=\"%2\" Height=\"%3\" "
                           "DataSet=\"P\" DataField=\"preco\"/>")
                .arg(px(10), px(80), px(8)),
        "DataSet=\"P\"");
    Report report;
    report.loadFromBytes(templateWithBands(bands));
    report.addDataSet(QStringLiteral("P"), products);
    const QString text = render(report, QStringLiteral("bound.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Cliente [Page#] <b>x</b> [FormatFloat('0', 1)]")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("R$ 1.234,50")));
}

// With no rows, the report still prints its title page by default. After setPrintIfEmpty(false),
// prepare returns no pages and exportPdf writes no file. One row brings the page back.
TEST_F(Layout, AnEmptyReportGivesNoPagesWhenItMustNotPrintEmpty)
{
    const QString bands = band("TfrxReportTitle", "T", 10, memo("A", 0, 0, 80, 5, "Título")) +
                          band("TfrxMasterData", "Dados", 6,
                               memo("N", 0, 0, 80, 5, field("I", "vei_produto_nome")), "DataSet=\"I\"");
    Report report;
    report.loadFromBytes(templateWithBands(bands));
    report.addDataSet(QStringLiteral("I"), items(0));
    EXPECT_EQ(report.prepare().pages.size(), 1u);
    report.setPrintIfEmpty(false);
    EXPECT_TRUE(report.prepare().pages.empty());
    report.exportPdf(file("empty.pdf"));
    EXPECT_FALSE(QFile::exists(file("empty.pdf")));
    report.addDataSet(QStringLiteral("I"), items(1));
    EXPECT_EQ(report.prepare().pages.size(), 1u);
}

// Sixty words in a 50-wide memo wrap over many lines, so the first row must grow past 20, and the
// second row must start at or below the first one's bottom.
TEST_F(Layout, StretchedBandsPushTheNextBandDown)
{
    const QString longText = QStringLiteral("palavra ").repeated(60);
    auto data = table({"t"}, {{longText}, {QStringLiteral("curto")}});
    const QString bands = band("TfrxMasterData", "Dados", 6,
                               memo("T", 0, 0, 50, 5, field("D", "t"), "StretchMode=\"smActualHeight\""),
                               "DataSet=\"D\" Stretched=\"True\"");
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperSize=\"9\"")));
    report.addDataSet(QStringLiteral("D"), data);
    const auto prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1u);
    std::vector<QRectF> rects;
    for (const auto& p : prepared.pages[0].items)
        if (const auto* t = std::get_if<TextItem>(&p))
            rects.push_back(t->rect);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_GT(rects[0].height(), 20);
    EXPECT_GE(rects[1].top(), rects[0].bottom());
}

// A band with RowCount and no dataset repeats that many times, and [Line] counts 1 to 3.
TEST_F(Layout, DatasetLessBandsRepeatTheirRowCount)
{
    const QString bands =
        band("TfrxMasterData", "Dados", 6, memo("N", 0, 0, 80, 5, "Linha [Line]"), "RowCount=\"3\"");
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperSize=\"9\"")));
    const QString text = render(report, QStringLiteral("rows.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 1 Linha 2 Linha 3"))) << text.toStdString();
}

// With one band of two rows on one page, [Line] and [Line#] both give 1 and then 2, [Page] and
// [TotalPages#] give 1, and no diagnostics notes may be recorded.
TEST_F(Layout, SystemVariablesNumberLinesAndPages)
{
    const QString bands =
        band("TfrxMasterData", "Dados", 6,
             memo("N", 0, 0, 80, 5, "L[Line] G[Line#] P[Page] de [TotalPages#]"), "RowCount=\"2\"");
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperSize=\"9\"")));
    const QString text = render(report, QStringLiteral("vars.pdf")).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("L1 G1 P1 de 1 L2 G2 P1 de 1"))) << text.toStdString();
    EXPECT_TRUE(report.diagnostics().notes().isEmpty());
}

// The expected text is the moment set by ScopedClock, and 1/1 shows that the pass needed for
// TotalPages# also ran.
TEST_F(Layout, DateAndTimeVariablesReadTheClockOncePerPreparation)
{
    // TotalPages makes a second pass: both must show the same moment.
    const QString bands =
        band("TfrxMasterData", "Dados", 6, memo("N", 0, 0, 80, 5, "[Date] [Time] [Page]/[TotalPages#]"),
             "RowCount=\"1\"");
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperSize=\"9\"")));
    zk::ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58)));
    const QString text = render(report, QStringLiteral("clock.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("05/03/2024 23:59:58 1/1"))) << text.toStdString();
}

} // namespace

namespace {

// With AllowHTMLTags, b and i become emphasis and drop out of the text, while the img tag is
// printed as literal text.
TEST_F(Layout, HtmlTextKeepsOnlySimpleEmphasisAndShowsOtherTagsAsText)
{
    const QString bands =
        band("TfrxReportTitle", "T", 20,
             memo("H", 0, 0, 100, 10, "<b>Negrito</b> e <i>itálico</i> <img src='file:///etc/hostname'>",
                  "AllowHTMLTags=\"True\""));
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperSize=\"9\"")));
    const QString text = render(report, QStringLiteral("html.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Negrito e itálico"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<img src='file:///etc/hostname'>"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
}

// Exactly one TextItem carries rotation 90, and the PDF text check shows that rotated text is
// still written as text.
TEST_F(Layout, RotatedTextIsStillTextOnThePage)
{
    const QString bands = band("TfrxReportTitle", "T", 60,
                               memo("R", 10, 0, 10, 50, "Vertical", "Rotation=\"90\"") +
                                   memo("N", 30, 0, 50, 10, "Horizontal"));
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperSize=\"9\"")));
    const auto prepared = report.prepare();
    int rotated = 0;
    for (const auto& p : prepared.pages.at(0).items)
        if (const auto* t = std::get_if<TextItem>(&p); t && t->rotation == 90)
            ++rotated;
    EXPECT_EQ(rotated, 1);
    const QString text = render(report, QStringLiteral("rot.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Vertical")));
    EXPECT_TRUE(text.contains(QStringLiteral("Horizontal")));
}

// The Report is built, loaded and exported entirely inside the worker. error is written there and
// read only after wait() has returned.
TEST_F(Layout, PreparesAndWritesFromAWorkerThread)
{
    // Documents print from the print executor's thread, not the GUI thread.
    QString error;
    const QString path = file(QStringLiteral("thread.pdf"));
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            Report report;
            report.loadFromBytes(receipt());
            report.addDataSet(QStringLiteral("FrxDsVendaItens"), items(3));
            report.addDataSet(QStringLiteral("FrDsEmpresa"),
                              table({"nome_fantasia"}, {{QStringLiteral("Loja")}}));
            report.exportPdf(path);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }));
    worker->start();
    // Waits up to kEventWaitMs, and a timeout fails the test.
    ASSERT_TRUE(worker->wait(zk::test::kEventWaitMs));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("Item 3")));
}

} // namespace

namespace {

// Page columns fill downward first. A 40 mm page holds four 10 mm rows, so item 4 is 30 mm below
// item 1. Item 5 starts the second column 50 mm across at the same height. With eight rows per
// page, item 9 goes to page index 1.
TEST_F(Layout, PageColumnsFillDownThenAcross)
{
    const QString bands = band("TfrxMasterData", "Dados", 10,
                               memo("N", 0, 0, 40, 8, field("I", "vei_produto_nome")), "DataSet=\"I\"");
    Report report;
    report.loadFromBytes(
        templateWithBands(bands, QStringLiteral("PaperWidth=\"100\" PaperHeight=\"40\" Columns=\"2\" "
                                                "ColumnWidth=\"50\" LeftMargin=\"0\" TopMargin=\"0\" "
                                                "RightMargin=\"0\" BottomMargin=\"0\"")));
    report.addDataSet(QStringLiteral("I"), items(9));
    const auto prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 2u);
    std::map<QString, std::pair<size_t, QPointF>> at;
    for (size_t page = 0; page < prepared.pages.size(); ++page)
        for (const auto& p : prepared.pages[page].items)
            if (const auto* t = std::get_if<TextItem>(&p))
                at[t->text] = {page, t->rect.topLeft()};
    EXPECT_EQ(at["Item 4"].first, 0u);
    EXPECT_NEAR(at["Item 4"].second.y() - at["Item 1"].second.y(), 30, 0.01);
    EXPECT_EQ(at["Item 5"].first, 0u);
    EXPECT_NEAR(at["Item 5"].second.x() - at["Item 1"].second.x(), 50, 0.01);
    EXPECT_NEAR(at["Item 5"].second.y(), at["Item 1"].second.y(), 0.01);
    EXPECT_EQ(at["Item 9"].first, 1u);
}

// The copies count comes from the template's PrintOptions.Copies attribute.
TEST_F(Layout, TheTemplatesOwnCopiesAreKept)
{
    Report report;
    report.loadFromBytes(templateWithBands(band("TfrxReportTitle", "T", 10, memo("A", 0, 0, 50, 8, "Cópia")),
                                           QStringLiteral("PaperSize=\"9\""),
                                           QStringLiteral("PrintOptions.Copies=\"3\"")));
    EXPECT_EQ(report.prepare().copies, 3);
}

} // namespace

namespace {

// Two empty stretched memos keep their rows at the 6 mm band height. The endless page then ends at
// the bottom of the 30 mm QR code rather than at its 5 mm band, giving 12 + 30 = 42 mm.
TEST_F(Layout, EmptyStretchingTextTakesNoExtraRoomAndRollsEndBelowTheLastObject)
{
    auto data = table({"t"}, {{QString()}, {QString()}});
    const QString bands =
        band("TfrxMasterData", "Dados", 6,
             memo("T", 0, 0, 50, 1, field("D", "t"), "StretchMode=\"smActualHeight\""),
             "DataSet=\"D\" Stretched=\"True\"") +
        band("TfrxReportSummary", "S", 5,
             QStringLiteral("<TfrxBarcode2DView Name=\"QR\" Left=\"0\" Top=\"0\" Width=\"%1\" Height=\"%1\" "
                            "BarType=\"bcCodeQR\" Expression=\"'x'\"/>")
                 .arg(px(30)));
    Report report;
    report.loadFromBytes(
        templateWithBands(bands, QStringLiteral("PaperWidth=\"80\" PaperHeight=\"100\" "
                                                "EndlessHeight=\"True\" LeftMargin=\"0\" "
                                                "TopMargin=\"0\" RightMargin=\"0\" BottomMargin=\"0\"")));
    report.addDataSet(QStringLiteral("D"), data);
    const auto prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 1u);
    // Two 6 mm rows, then the 30 mm code that reaches past its 5 mm band.
    EXPECT_NEAR(prepared.pages[0].sizeMm.height(), 12 + 30, 0.01);
}

} // namespace

namespace {

// The title, C1 and C2 point to each other in a cycle, and the bound on the count of Filho shows
// that the chain stops. If the chain prints once, it takes 15 mm, so items 1 and 2 end at 75 mm on
// the 100 mm page. Item 3 would end at 105 mm, so it moves to page 2, and its [Page#] must show 2.
TEST_F(Layout, ABandMovedToANewPageShowsThatPagesNumberAndChildCyclesEnd)
{
    const QString bands =
        band("TfrxReportTitle", "T", 5, memo("A", 0, 0, 80, 4, "Título"), "Child=\"C1\"") +
        band("TfrxChild", "C1", 5, memo("B", 0, 0, 80, 4, "Filho"), "Child=\"C2\"") +
        band("TfrxChild", "C2", 5, memo("C", 0, 0, 80, 4, "Neto"), "Child=\"C1\"") +
        band("TfrxMasterData", "Dados", 30,
             memo("N", 0, 0, 80, 8, "[I.\"vei_produto_nome\"] na página [Page#]"), "DataSet=\"I\"");
    Report report;
    report.loadFromBytes(templateWithBands(bands, QStringLiteral("PaperWidth=\"100\" PaperHeight=\"100\" "
                                                                 "LeftMargin=\"0\" TopMargin=\"0\" "
                                                                 "RightMargin=\"0\" BottomMargin=\"0\"")));
    report.addDataSet(QStringLiteral("I"), items(4));
    const QString text = render(report, QStringLiteral("moved.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Item 1 na página 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Item 3 na página 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Item 4 na página 2"))) << text.toStdString();
    EXPECT_LE(text.count(QStringLiteral("Filho")), 9);
}

} // namespace

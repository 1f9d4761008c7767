// The bound on the objects one job prints, counted before anything is laid
// out: a job past it is refused at once and writes nothing, where it would
// otherwise draw for many minutes.
#include "pilingtemplate.h"
#include "report/layoutengine.h"
#include "report/report.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// 200 barcodes on one band over 8000 rows make 1,600,000 objects. The message must name 1000000
// objects and say that nothing was printed.
TEST(ObjectBound, HundredsOfBarcodesOnABandOfNoHeightOverThousandsOfRowsAreRefusedWritingNothing)
{
    Report report;
    report.loadFromBytes(barcodesOnABandOfNoHeight(200));
    report.addDataSet(QStringLiteral("D"), std::make_shared<GeneratedRows>(8000));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saida.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("anterior");
    }
    try {
        report.exportPdf(path);
        FAIL() << "1,600,000 barcodes were drawn";
    } catch (const LayoutLimitError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("1000000 objetos")), -1) << e.what();
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("nada foi impresso")), -1) << e.what();
    }
    EXPECT_EQ(readFile(path), QByteArray("anterior"));
}

// One row of the table: the maxObjects to set and whether prepare() must throw at it.
struct BoundCase
{
    std::string name;
    qint64 maxObjects;
    bool refused;
};
// gtest prints a parameter through this overload in failure messages, and only the case name is
// shown.
void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObjectBoundTable : public ::testing::TestWithParam<BoundCase>
{
};

// Two sales of two visible texts (and a hidden one), each with two items
// of one text and a child band of one more: 2 x 2 + 2 x 2 x (1 + 1) = 12.
TEST_P(ObjectBoundTable, VisibleObjectsOfEveryRowCountChildrenAndDetailsIncluded)
{
    // Every text is a 40 x 6 memo at its band's origin, so only the number of objects matters
    // here.
    const auto text = [](const char* name, const char* expr, const QString& attributes = {}) {
        return memo(QLatin1String(name), 0, 0, 40, 6, QLatin1String(expr), attributes);
    };
    Report report;
    report.loadFromBytes(templateWithBands(
        band(QStringLiteral("TfrxMasterData"), QStringLiteral("M"), 6,
             text("N", "[Venda.\"numero\"]") + text("N2", "pedido") +
                 text("Oculto", "oculto", QStringLiteral("Visible=\"False\"")),
             QStringLiteral("DataSet=\"Venda\"")) +
            band(QStringLiteral("TfrxDetailData"), QStringLiteral("D"), 6, text("I", "[Itens.\"nome\"]"),
                 QStringLiteral("DataSet=\"Itens\" Child=\"Filho\"")) +
            band(QStringLiteral("TfrxChild"), QStringLiteral("Filho"), 6, text("F", "filho")),
        QStringLiteral("PaperWidth=\"100\" PaperHeight=\"297\" PaperSize=\"256\" LeftMargin=\"0\" "
                       "TopMargin=\"0\" RightMargin=\"0\" BottomMargin=\"0\"")));
    report.addDataSet(QStringLiteral("Venda"),
                      table({"numero"}, {{QStringLiteral("V1")}, {QStringLiteral("V2")}}));
    report.addDataSet(QStringLiteral("Itens"),
                      table({"nome"}, {{QStringLiteral("caneta")}, {QStringLiteral("lápis")}}));
    // Only maxObjects differs from a default LayoutLimits.
    LayoutLimits limits;
    limits.maxObjects = GetParam().maxObjects;
    report.setLayoutLimits(limits);
    if (GetParam().refused)
        EXPECT_THROW(report.prepare(), LayoutLimitError);
    else
        EXPECT_EQ(report.prepare().pages.size(), 1u);
}

// The job counts 12 visible objects, so a bound of 12 must pass and 11 must refuse. If the hidden
// text were counted, the total would be 14 and the first case would refuse as well.
const BoundCase kBoundCases[] = {
    {"at_the_bound", 12, false},
    {"one_under_the_job", 11, true},
};
INSTANTIATE_TEST_SUITE_P(Layout, ObjectBoundTable, ::testing::ValuesIn(kBoundCases), RowName{});

} // namespace

// A label print on the private print system's queue "ZK_PDF": done only when
// the print system took its job; a queue that refuses jobs (cupsreject) is
// an error with the print system's reason, which the print screen shows
// after "Erro ao imprimir!".
#include "cups_fixture.h"
#include "labels/impressaoetiquetas.h"
#include "labels_fixture.h"
#include "report/report.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <memory>
#include <ostream>

namespace zk::test {
namespace {

struct EtiquetaFilaCase
{
    const char* name;
    void (*preparar)(PrivateCups&); // the queue's state before the print
    const char* erro;               // the print's error; empty when printed
};

void PrintTo(const EtiquetaFilaCase& c, std::ostream* os)
{
    *os << c.name << " (\"" << c.erro << "\")";
}

class EtiquetaFilaTable : public LabelsDbTest, public ::testing::WithParamInterface<EtiquetaFilaCase>
{
protected:
    void SetUp() override
    {
        LabelsDbTest::SetUp();
        try {
            cups = std::make_unique<PrivateCups>();
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override
    {
        cups.reset();
        LabelsDbTest::TearDown();
    }

    std::unique_ptr<PrivateCups> cups;
};

TEST_P(EtiquetaFilaTable, ALabelPrintIsDoneOnlyWhenThePrintSystemTookItsJob)
{
    ASSERT_TRUE(cups);
    const EtiquetaFilaCase& c = GetParam();
    addItem(kEmpresa, 1, 123, 3, 5, {}, QStringLiteral("Três"));
    report::Report report;
    report.loadBuiltIn(report::BuiltInTemplate::DefaultLabel);
    labels::ImpressaoEtiquetas impressao(*db, kEmpresa, report);
    ASSERT_TRUE(impressao.PrepararImpressao({}));
    c.preparar(*cups);

    if (*c.erro == '\0') {
        const int paginas = impressao.imprimir(QStringLiteral("ZK_PDF"));
        EXPECT_GT(paginas, 0);
        ASSERT_TRUE(cups->aguardarTrabalhos(1)) << "no job reached the queue";
        EXPECT_EQ(pdfPageCount(cups->trabalhos().first()), paginas);
        EXPECT_EQ(cups->trabalhosAceitos(), 1);
        return;
    }
    try {
        impressao.imprimir(QStringLiteral("ZK_PDF"));
        ADD_FAILURE() << "a refused print was reported as done";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), std::string(c.erro));
    }
    EXPECT_EQ(cups->trabalhosAceitos(), 0);
}

const EtiquetaFilaCase kEtiquetasFila[] = {
    {"Accepting", [](PrivateCups&) {}, ""},
    {"NotAcceptingJobs", [](PrivateCups& c) { c.recusarTrabalhos(); },
     "A impressora ZK_PDF não está aceitando trabalhos"},
};
INSTANTIATE_TEST_SUITE_P(FilaCups, EtiquetaFilaTable, ::testing::ValuesIn(kEtiquetasFila), RowName{});

} // namespace
} // namespace zk::test

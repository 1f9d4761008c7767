// The cap on the volume labels of one invoice. The count comes from the
// service, so a count past the cap must give exactly the cap; checked on the
// records built for the labels, which is quick, never by printing them.
#include "autoprint/tabelasimpressao.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

using autoprint::TabelasImpressao;

struct CapCase
{
    std::string name;
    const char* nota;
};
void PrintTo(const CapCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.nota;
}

class VolumeCapTable : public ::testing::TestWithParam<CapCase>
{
};

TEST_P(VolumeCapTable, GivesExactly9999LabelsTheLastOneCountingThemAll)
{
    auto t = TabelasImpressao::criar();
    t->PreencherNotaFiscalVolumes(Json::parse(GetParam().nota));
    const MemTable& volumes = t->mtNotaFiscal;
    ASSERT_EQ(volumes.recordCount(), 9999);
    const int campo = volumes.fieldIndex(QStringLiteral("qtde_volume"));
    EXPECT_EQ(volumes.rowValue(0, campo).toString(), QStringLiteral("1 de 9999 CAIXA"));
    EXPECT_EQ(volumes.rowValue(9998, campo).toString(), QStringLiteral("9999 de 9999 CAIXA"));
}

const CapCase kCapCases[] = {
    {"at_the_cap", R"({"volume": {"nfv_quantidade": 9999, "nfv_especie": "caixa"}})"},
    {"one_past_the_cap", R"({"volume": {"nfv_quantidade": 10000, "nfv_especie": "caixa"}})"},
};
INSTANTIATE_TEST_SUITE_P(NotaFiscal, VolumeCapTable, ::testing::ValuesIn(kCapCases), RowName{});

} // namespace
} // namespace zk::test

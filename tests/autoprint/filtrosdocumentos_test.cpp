// The filters the print-queue feeders ask, read from the settings.
#include "autoprint/filtrosdocumentos.h"

#include <gtest/gtest.h>
#include <map>

namespace zk::test {
namespace {

using namespace zk::autoprint;

// The expected result of each filter function for a set of settings; empty values mean that
// function returns no filter.
struct FilterCase
{
    const char* name;
    std::map<QString, QString> settings; // below "impressao_automatica."
    QStringList tipos;
    QString origensVenda;
    QString marcadoresVenda;
    QString tiposNotaFiscal;
    bool notaFiscal = false;
    bool busca = false;
};

class FilterTest : public ::testing::TestWithParam<FilterCase>
{
protected:
    // The reader answers only paths under "impressao_automatica.". It strips that prefix before
    // looking the key up, and anything else, or a missing key, gives an empty string. GetParam is
    // read on every call, through the captured this.
    LerParametro ler() const
    {
        return [this](const QString& path) {
            const QString prefix = QStringLiteral("impressao_automatica.");
            if (!path.startsWith(prefix))
                return QString();
            auto it = GetParam().settings.find(path.mid(prefix.size()));
            return it == GetParam().settings.end() ? QString() : it->second;
        };
    }
};

// Every filter function gets the same reader, so one case checks all of them against the same
// settings.
TEST_P(FilterTest, SettingsGiveTheFeedersFilters)
{
    const FilterCase& c = GetParam();
    EXPECT_EQ(ParametrosTipoDocumentosVenda(ler()), c.tipos);
    EXPECT_EQ(ParametrosSistemaIntegradoIdpk(ler(), QStringLiteral("venda")), c.origensVenda);
    EXPECT_EQ(ParametrosMarcadoresIdpk(ler(), QStringLiteral("venda")), c.marcadoresVenda);
    EXPECT_EQ(ParametrosTipoNotaFiscal(ler()), c.tiposNotaFiscal);
    EXPECT_EQ(NotaFiscalSelecionada(ler()), c.notaFiscal);
    EXPECT_EQ(VerificarSeBuscaDocumentos(ler()), c.busca);
}

// The web origin is written as a null integrated-system key. Each other origin is an equality test
// joined to it by "or".
const QString kWeb = QStringLiteral("ven_sistema_integrado_idpk is null");

// The order of the origin clauses comes from the function, not from the map, which iterates its
// keys alphabetically. origem_todas empties the origin clause even when web is also selected. A
// lowercase "n" selects nothing. Markers are trimmed and wrapped in brackets but kept as typed,
// and they do not start the search alone. Invoice types come out as "venda,devolucao" whatever
// order they were set in. tipo_todas selects invoices with an empty type list. pertence_romaneio
// alone selects nothing.
INSTANTIATE_TEST_SUITE_P(
    Settings, FilterTest,
    ::testing::Values(
        FilterCase{"NothingSelected", {}, {}, {}, {}, {}, false, false},
        FilterCase{"WebAndPdvSales",
                   {{"venda.origem_web", "S"}, {"venda.origem_pdv", "S"}},
                   {"venda"},
                   kWeb + " or ven_sistema_integrado_idpk = 517341123",
                   {},
                   {},
                   false,
                   true},
        FilterCase{"AllOriginsStandForEveryOther",
                   {{"venda.origem_todas", "S"}, {"venda.origem_web", "S"}},
                   {"venda"},
                   {},
                   {},
                   {},
                   false,
                   true},
        FilterCase{"EveryOriginInItsOrder",
                   {{"venda.origem_zelkoriaapp", "S"},
                    {"venda.origem_pos", "S"},
                    {"venda.origem_pdv", "S"},
                    {"venda.origem_catalogo", "S"},
                    {"venda.origem_web", "S"}},
                   {"venda"},
                   kWeb + " or ven_sistema_integrado_idpk = 753159 or ven_sistema_integrado_idpk = 517341123"
                          " or ven_sistema_integrado_idpk = 7458751 or ven_sistema_integrado_idpk = 514871",
                   {},
                   {},
                   false,
                   true},
        FilterCase{"TypesInTheServiceOrder",
                   {{"bonificacao.origem_pos", "S"},
                    {"orcamento.origem_todas", "S"},
                    {"venda.origem_catalogo", "n"},
                    {"pedido.origem_web", "S"}},
                   {"pedido", "orcamento", "bonificacao"},
                   {},
                   {},
                   {},
                   false,
                   true},
        FilterCase{"MarkersAloneSelectNothing",
                   {{"venda.marcadores", "  12,15 "}},
                   {},
                   {},
                   "[12,15]",
                   {},
                   false,
                   false},
        FilterCase{"MarkersAreTakenAsTyped",
                   {{"venda.marcadores", "1,2'; --"}, {"venda.origem_web", "S"}},
                   {"venda"},
                   kWeb,
                   "[1,2'; --]",
                   {},
                   false,
                   true},
        FilterCase{"InvoiceTypesOneByOne",
                   {{"nota_fiscal.tipo_devolucao", "S"}, {"nota_fiscal.tipo_venda", "S"}},
                   {},
                   {},
                   {},
                   "venda,devolucao",
                   true,
                   true},
        FilterCase{"EveryInvoiceType",
                   {{"nota_fiscal.tipo_todas", "S"}, {"nota_fiscal.tipo_venda", "S"}},
                   {},
                   {},
                   {},
                   {},
                   true,
                   true},
        FilterCase{"PackingListAloneSelectsNothing",
                   {{"nota_fiscal.pertence_romaneio", "S"}},
                   {},
                   {},
                   {},
                   {},
                   false,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// This reader takes full paths. count is checked before operator[] so a missing key is not
// inserted; only an uppercase "S" counts as a yes.
TEST(FilterPackingList, OnlyAnSMeansInvoicesOfAPackingList)
{
    std::map<QString, QString> settings{{"impressao_automatica.nota_fiscal.pertence_romaneio", "S"}};
    auto ler = [&](const QString& p) {
        return settings.count(p) ? settings[p] : QString();
    };
    EXPECT_TRUE(NotaFiscalPertenceRomaneio(ler));
    settings["impressao_automatica.nota_fiscal.pertence_romaneio"] = "s";
    EXPECT_FALSE(NotaFiscalPertenceRomaneio(ler));
}

} // namespace
} // namespace zk::test

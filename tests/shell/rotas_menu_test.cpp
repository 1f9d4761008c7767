// Where the side menu's entries lead, from the open company's settings.
#include "shell/rotas_menu.h"
#include "shell/routes.h"
#include "support/named_rows.h"

#include <QMap>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

// One row per set of settings: the route and compact parameters RotaMenuEtiquetas should give, and
// the route RotaMenuImpressoes should give.
struct MenuCase
{
    std::string name;
    QMap<QString, QString> settings;
    const char* etiquetas;
    const char* etiquetasParams; // compact JSON, "" for none
    const char* impressoes;
};
void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

// These are the setting names the two menu functions read.
const QString kTipo = "impressao_etiquetas.tipo_impressao";
const QString kModelo = "impressao_etiquetas.modelo_etiqueta_padrao";
const QString kDocs = "impressao_automatica.impressora_documentos_padrao";
const QString kEtq = "impressao_automatica.impressora_documentos_etiqueta";
const QString kTempo = "impressao_automatica.tempo_busca_documentos";

class MenuRouting : public ::testing::TestWithParam<MenuCase>
{
};

TEST_P(MenuRouting, FollowsTheSettings)
{
    const MenuCase& c = GetParam();
    // A setting that is not in the row reads as an empty QString, which is QMap::value's default.
    const LeituraParametro setting = [&c](const QString& p) {
        return c.settings.value(p);
    };
    const PrimeiraTela etiquetas = RotaMenuEtiquetas(setting);
    EXPECT_EQ(etiquetas.rota, c.etiquetas);
    // When there are no parameters, this compares as an empty string.
    EXPECT_EQ(etiquetas.parametros ? etiquetas.parametros->dump() : std::string(), c.etiquetasParams);
    const PrimeiraTela impressoes = RotaMenuImpressoes(setting);
    EXPECT_EQ(impressoes.rota, c.impressoes);
    // Every row expects the printing menu to carry no parameters.
    EXPECT_FALSE(impressoes.parametros);
}

// Labels go to TIPOIMPRESSAO until a paper type is set, then to MODELOETIQUETA, or to
// INSERCAOITENSIMPRESSAO carrying the model once one is set too. Printing goes to
// IMPRESSAOAUTOMATICADOCUMENTOS only when an interval and a printer of either kind are set.
const MenuCase kMenu[] = {
    {"NothingSet", {}, routes::TIPOIMPRESSAO, "", routes::IMPRESSAOAUTOMATICACONFIGURACAO},
    {"ModelWithoutPaperIsIgnored",
     {{kModelo, "5"}},
     routes::TIPOIMPRESSAO,
     "",
     routes::IMPRESSAOAUTOMATICACONFIGURACAO},
    {"PaperOnly",
     {{kTipo, "bobina"}},
     routes::MODELOETIQUETA,
     R"({"acao":"escolher_modelo_etiqueta"})",
     routes::IMPRESSAOAUTOMATICACONFIGURACAO},
    {"PaperAndModel",
     {{kTipo, "bobina"}, {kModelo, "12"}},
     routes::INSERCAOITENSIMPRESSAO,
     R"({"acao":"escolha_etiqueta","etiqueta_selecionada":"12"})",
     routes::IMPRESSAOAUTOMATICACONFIGURACAO},
    {"IntervalWithoutPrinter",
     {{kTempo, "30"}},
     routes::TIPOIMPRESSAO,
     "",
     routes::IMPRESSAOAUTOMATICACONFIGURACAO},
    {"PrinterWithoutInterval",
     {{kDocs, "HP"}},
     routes::TIPOIMPRESSAO,
     "",
     routes::IMPRESSAOAUTOMATICACONFIGURACAO},
    {"DocumentPrinterAndInterval",
     {{kDocs, "HP"}, {kTempo, "30"}},
     routes::TIPOIMPRESSAO,
     "",
     routes::IMPRESSAOAUTOMATICADOCUMENTOS},
    {"LabelPrinterAndInterval",
     {{kEtq, "Zebra"}, {kTempo, "30"}},
     routes::TIPOIMPRESSAO,
     "",
     routes::IMPRESSAOAUTOMATICADOCUMENTOS},
};
INSTANTIATE_TEST_SUITE_P(Settings, MenuRouting, ::testing::ValuesIn(kMenu), RowName{});

} // namespace
} // namespace zk::test

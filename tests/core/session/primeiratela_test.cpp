/*
 * Tables how zk::EscolherPrimeiraTela picks the first screen from six settings read through a
 * supplied lookup. primeira_abertura exactly "S" goes to the start route without the menu.
 * Otherwise tela_abertura exactly "etiqueta" routes by print type and label model, with JSON
 * parameters once a model is chosen. Any other case goes to the automatic print documents screen
 * only when both printer and search time are set, and otherwise to its configuration.
 */
#include "core/session/primeiratela.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

TEST(PrimeiraTelaTest, Table)
{
    struct Case
    {
        const char* primeira;
        const char* tela;
        const char* tipo;
        const char* modelo;
        const char* impressora;
        const char* tempo;
        const char* route;
        const char* params; // "" for none
        bool menu;
    };
    // Columns follow the setting order below. The last two columns are the route and the JSON
    // parameters expected, then whether the menu is shown.
    const std::vector<Case> cases = {
        {"S", "etiqueta", "A4", "5", "HP", "30", "ROUTE/INICIO", "", false},
        {"S", "", "", "", "", "", "ROUTE/INICIO", "", false},
        {"N", "etiqueta", "", "5", "HP", "30", "ROUTE/TIPOIMPRESSAO", "", true},
        {"N", "etiqueta", "A4", "", "HP", "30", "ROUTE/MODELOETIQUETA",
         R"({"acao":"escolher_modelo_etiqueta"})", true},
        {"N", "etiqueta", "A4", "17", "", "", "ROUTE/INSERCAOITENSIMPRESSAO",
         R"({"acao":"escolha_etiqueta","etiqueta_selecionada":"17"})", true},
        {"N", "impressao", "", "", "", "30", "ROUTE/IMPRESSAOAUTOMATICACONFIGURACAO", "", true},
        {"N", "", "", "", "HP", "", "ROUTE/IMPRESSAOAUTOMATICACONFIGURACAO", "", true},
        {"N", "", "", "", "HP", "30", "ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS", "", true},
        // Exact comparisons.
        {"s", "etiqueta", "", "", "", "", "ROUTE/TIPOIMPRESSAO", "", true},
        {"N", "Etiqueta", "A4", "5", "HP", "30", "ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS", "", true},
        // Nothing loaded: every value reads empty.
        {"", "", "", "", "", "", "ROUTE/IMPRESSAOAUTOMATICACONFIGURACAO", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.primeira) + "/" + c.tela + "/" + c.tipo + "/" + c.modelo + "/" +
                     c.impressora + "/" + c.tempo);
        const QHash<QString, QString> values = {
            {"primeira_abertura", c.primeira},
            {"tela_abertura", c.tela},
            {"impressao_etiquetas.tipo_impressao", c.tipo},
            {"impressao_etiquetas.modelo_etiqueta_padrao", c.modelo},
            {"impressao_automatica.impressora_documentos_padrao", c.impressora},
            {"impressao_automatica.tempo_busca_documentos", c.tempo},
        };
        // Paths missing from the hash read as empty through QHash::value, which is how the
        // nothing-loaded case is built.
        const auto tela = zk::EscolherPrimeiraTela([&](const QString& p) { return values.value(p); });
        EXPECT_EQ(tela.rota, c.route);
        EXPECT_EQ(tela.exibirMenu, c.menu);
        if (QString(c.params).isEmpty()) {
            EXPECT_FALSE(tela.parametros.has_value());
        } else {
            // Parameters are compared as dumped text, so member order inside the JSON object
            // matters.
            EXPECT_EQ(tela.parametros.value().dump(), c.params);
        }
    }
}

} // namespace

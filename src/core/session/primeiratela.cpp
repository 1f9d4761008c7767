#include "core/session/primeiratela.h"

#include "core/session/parametros.h"

namespace zk {

// Checks the settings in a fixed order. A first opening goes to the start screen without the menu.
// A label opening asks for the print type, then the label model, then goes to item entry with the
// chosen model. Otherwise the automatic printing configuration is shown until a document printer
// and a search interval are set, and after that its documents screen.
PrimeiraTela EscolherPrimeiraTela(const std::function<QString(const QString&)>& setting)
{
    if (setting(QStringLiteral("primeira_abertura")) == QLatin1String("S"))
        return {QStringLiteral("ROUTE/INICIO"), std::nullopt, false};
    if (setting(QStringLiteral("tela_abertura")) == QLatin1String("etiqueta")) {
        if (setting(QStringLiteral("impressao_etiquetas.tipo_impressao")).isEmpty())
            return {QStringLiteral("ROUTE/TIPOIMPRESSAO"), std::nullopt, true};
        const QString modelo = setting(QStringLiteral("impressao_etiquetas.modelo_etiqueta_padrao"));
        if (modelo.isEmpty()) {
            Json params = Json::object();
            params["acao"] = "escolher_modelo_etiqueta";
            return {QStringLiteral("ROUTE/MODELOETIQUETA"), params, true};
        }
        Json params = Json::object();
        params["acao"] = "escolha_etiqueta";
        params["etiqueta_selecionada"] = modelo.toStdString();
        return {QStringLiteral("ROUTE/INSERCAOITENSIMPRESSAO"), params, true};
    }
    if (setting(QStringLiteral("impressao_automatica.impressora_documentos_padrao")).isEmpty() ||
        setting(QStringLiteral("impressao_automatica.tempo_busca_documentos")).isEmpty())
        return {QStringLiteral("ROUTE/IMPRESSAOAUTOMATICACONFIGURACAO"), std::nullopt, true};
    return {QStringLiteral("ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS"), std::nullopt, true};
}

PrimeiraTela EscolherPrimeiraTela(const TParametros& parametros)
{
    // Reads through GetValueByProperty. A cleared or unloaded TParametros gives empty text for
    // every path, which falls through to the automatic printing configuration.
    return EscolherPrimeiraTela(
        [&parametros](const QString& path) { return parametros.GetValueByProperty(path); });
}

} // namespace zk

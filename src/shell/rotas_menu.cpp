/*
 * Picks the first screen of each side-menu entry from the company's settings, read through the
 * caller's setting function. Each function returns a PrimeiraTela with a route and, for labels,
 * JSON parameters.
 */
#include "shell/rotas_menu.h"

#include "shell/routes.h"

namespace zk {

PrimeiraTela RotaMenuEtiquetas(const LeituraParametro& setting)
{
    PrimeiraTela tela;
    // The settings are checked in order, and the first one found empty decides the route.
    if (setting(QStringLiteral("impressao_etiquetas.tipo_impressao")).isEmpty()) {
        tela.rota = QString::fromLatin1(routes::TIPOIMPRESSAO);
        return tela;
    }
    const QString modelo = setting(QStringLiteral("impressao_etiquetas.modelo_etiqueta_padrao"));
    if (modelo.isEmpty()) {
        tela.rota = QString::fromLatin1(routes::MODELOETIQUETA);
        tela.parametros = Json{{"acao", "escolher_modelo_etiqueta"}};
        return tela;
    }
    tela.rota = QString::fromLatin1(routes::INSERCAOITENSIMPRESSAO);
    tela.parametros = Json{{"acao", "escolha_etiqueta"}, {"etiqueta_selecionada", modelo.toStdString()}};
    return tela;
}

PrimeiraTela RotaMenuImpressoes(const LeituraParametro& setting)
{
    PrimeiraTela tela;
    // Only both printers being empty counts as no printer; either one set is enough.
    const bool semImpressora =
        setting(QStringLiteral("impressao_automatica.impressora_documentos_padrao")).isEmpty() &&
        setting(QStringLiteral("impressao_automatica.impressora_documentos_etiqueta")).isEmpty();
    const bool comIntervalo =
        !setting(QStringLiteral("impressao_automatica.tempo_busca_documentos")).isEmpty();
    // With a label printer set and an interval of, say, "5", the documents screen opens; with no
    // interval it goes to the configuration even though a printer is set.
    tela.rota = QString::fromLatin1(!semImpressora && comIntervalo ? routes::IMPRESSAOAUTOMATICADOCUMENTOS
                                                                   : routes::IMPRESSAOAUTOMATICACONFIGURACAO);
    return tela;
}

} // namespace zk

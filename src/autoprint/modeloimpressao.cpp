/*
 * Maps each print model to what printing it needs: the template kind, the printer setting key,
 * whether it is a sales document, and the model that a command-line name picks. Each function is a
 * separate lookup with no shared state.
 */
#include "autoprint/modeloimpressao.h"

namespace zk::autoprint {

QString tipoRelatorio(TModeloImpressao modelo)
{
    // miNenhum breaks out to the empty return, and so does any value with no case here.
    switch (modelo) {
    case TModeloImpressao::miNfeRetrato:
        return QStringLiteral("NFE_DANFE_A4");
    case TModeloImpressao::miNfeEtiquetaVolume:
        return QStringLiteral("NFE_ETIQUETA_VOLUME");
    case TModeloImpressao::miVenda:
        return QStringLiteral("VENDA_AUTOMATICA");
    case TModeloImpressao::miPedido:
        return QStringLiteral("PEDIDO_AUTOMATICA");
    case TModeloImpressao::miOrcamento:
        return QStringLiteral("ORCAMENTO_AUTOMATICA");
    case TModeloImpressao::miBonificacao:
        return QStringLiteral("BONIFICACAO_AUTOMATICA");
    case TModeloImpressao::miNenhum:
        break;
    }
    return {};
}

QString chaveImpressora(TModeloImpressao modelo)
{
    // Only the two NFe models have printers of their own; every other model except miNenhum, the
    // sales ones included, uses the default printer setting.
    switch (modelo) {
    case TModeloImpressao::miNfeRetrato:
        return QStringLiteral("impressao_automatica.impressora_documentos_A4");
    case TModeloImpressao::miNfeEtiquetaVolume:
        return QStringLiteral("impressao_automatica.impressora_documentos_etiqueta");
    case TModeloImpressao::miNenhum:
        return {};
    default:
        return QStringLiteral("impressao_automatica.impressora_documentos_padrao");
    }
}

bool ehDocumentoVenda(TModeloImpressao modelo)
{
    return modelo == TModeloImpressao::miVenda || modelo == TModeloImpressao::miPedido ||
           modelo == TModeloImpressao::miOrcamento || modelo == TModeloImpressao::miBonificacao;
}

std::optional<TModeloImpressao> modeloPorNome(const QString& nome)
{
    // Names must match exactly, with case and accents counted, so "Venda" or "orçamento" find no
    // model.
    static const std::pair<const char*, TModeloImpressao> nomes[] = {
        {"venda", TModeloImpressao::miVenda},
        {"pedido", TModeloImpressao::miPedido},
        {"orcamento", TModeloImpressao::miOrcamento},
        {"bonificacao", TModeloImpressao::miBonificacao},
        {"volume", TModeloImpressao::miNfeEtiquetaVolume},
        {"danfe", TModeloImpressao::miNfeRetrato},
    };
    for (const auto& [texto, modelo] : nomes)
        if (nome == QLatin1String(texto))
            return modelo;
    // An unknown name gives no model at all, not miNenhum.
    return std::nullopt;
}

} // namespace zk::autoprint

#pragma once
// What each print model needs: the template kind (ree_tipo) and the printer
// setting.
#include "autoprint/tiposimpressao.h"

#include <QString>
#include <optional>

namespace zk::autoprint {

// "VENDA_AUTOMATICA"...; empty for miNenhum.
QString tipoRelatorio(TModeloImpressao modelo);
// The printer setting's full path ("impressao_automatica.impressora_documentos_padrao"...).
QString chaveImpressora(TModeloImpressao modelo);
// Whether the kind is a sales document (sale, order, quote, bonus).
bool ehDocumentoVenda(TModeloImpressao modelo);

// The command-line names: "venda", "pedido", "orcamento", "bonificacao",
// "volume", "danfe".
std::optional<TModeloImpressao> modeloPorNome(const QString& nome);

} // namespace zk::autoprint

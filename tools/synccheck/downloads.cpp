#include "downloads.h"

#include "sync/produto.h"

namespace zk::synccheck {

const std::vector<Download>& downloads()
{
    static const std::vector<Download> table = {
        {"exclusao", {}},
        {"cidade", {}},
        {"empresa", {}},
        {"relatorio_empresa", {}},
        {"usuario_empresa", {}},
        {"sistema_integrado_parametro", {}},
        {"categoria", {}},
        {"produto_origem", {}},
        {"produto_unidade", {}},
        {"produto", baixar<sync::TProduto, &sync::TProduto::get>},
        {"produto_adicional", {}},
        {"produto_adicional_item", {}},
        {"produto_pacote_barra", {}},
        {"compra", {}},
        {"venda", {}},
        {"nota_fiscal", {}},
        {"financeiro_movimento_pix", {}},
        {"financeiro_movimento_boleto", {}},
        {"tabela_preco", {}},
        {"ultima_alteracao", {}},
    };
    return table;
}

const Download* findDownload(const QString& name)
{
    for (const Download& d : downloads())
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

} // namespace zk::synccheck

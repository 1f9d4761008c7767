/*
 * Holds the fixed table of named downloads for `get` and finds rows by name. Most rows instantiate
 * baixar with a client type and one of its methods; two rows use handlers written here. Every
 * handler fetches its client from the hub, sets the client's changed-since moment from the
 * context, calls the operation and returns its RunResult.
 */
#include "downloads.h"

#include "sync/boleto.h"
#include "sync/categoria.h"
#include "sync/cidade.h"
#include "sync/compra.h"
#include "sync/empresa.h"
#include "sync/exclusoes.h"
#include "sync/notafiscal.h"
#include "sync/pixcobranca.h"
#include "sync/produto.h"
#include "sync/produtoadicionais.h"
#include "sync/produtoorigem.h"
#include "sync/produtopacotebarra.h"
#include "sync/produtounidade.h"
#include "sync/relatorioempresa.h"
#include "sync/sistemaintegrado.h"
#include "sync/tabelapreco.h"
#include "sync/ultimaalteracao.h"
#include "sync/usuarioempresa.h"
#include "sync/venda.h"

namespace zk::synccheck {

const std::vector<Download>& downloads()
{
    // The function-local static is built once, on the first call. That is why the pointers
    // returned by findDownload stay valid for the rest of the program. Row order is the order the
    // names are searched in.
    static const std::vector<Download> table = {
        {"exclusao", baixar<sync::TExclusoes, &sync::TExclusoes::Get>},
        {"cidade", baixar<sync::TCidade, &sync::TCidade::get>},
        {"empresa", baixar<sync::TEmpresa, &sync::TEmpresa::Get>},
        {"relatorio_empresa", baixar<sync::TRelatorioEmpresa, &sync::TRelatorioEmpresa::Get>},
        {"usuario_empresa", baixar<sync::TUsuarioEmpresa, &sync::TUsuarioEmpresa::get>},
        {"sistema_integrado_parametro",
         baixar<sync::TSistemaIntegrado, &sync::TSistemaIntegrado::GetParametro>},
        {"categoria", baixar<sync::TCategoria, &sync::TCategoria::Get>},
        {"produto_origem", baixar<sync::TProdutoOrigem, &sync::TProdutoOrigem::get>},
        {"produto_unidade", baixar<sync::TProdutoUnidade, &sync::TProdutoUnidade::get>},
        {"produto", baixar<sync::TProduto, &sync::TProduto::get>},
        {"produto_adicional",
         baixar<sync::TProdutoAdicionais, &sync::TProdutoAdicionais::GetGrupoAdicionais>},
        {"produto_adicional_item",
         baixar<sync::TProdutoAdicionais, &sync::TProdutoAdicionais::GetItensAdicionais>},
        {"produto_pacote_barra", baixar<sync::TProdutoPacoteBarra, &sync::TProdutoPacoteBarra::get>},
        {"compra", baixar<sync::TCompra, &sync::TCompra::Get>},
        {"venda", baixar<sync::TVenda, &sync::TVenda::Get>},
        {"nota_fiscal", baixarNotasFiscais},
        {"financeiro_movimento_pix",
         baixar<sync::TFinanceiroMovimentoPixCobranca, &sync::TFinanceiroMovimentoPixCobranca::Get>},
        {"financeiro_movimento_boleto",
         baixar<sync::TFinanceiroMovimentoBoleto, &sync::TFinanceiroMovimentoBoleto::Get>},
        {"tabela_preco", baixar<sync::TTabelaPreco, &sync::TTabelaPreco::Get>},
        {"ultima_alteracao", listarTabelasAlteradas},
    };
    return table;
}

sync::RunResult baixarNotasFiscais(DownloadContext& context)
{
    sync::TNotaFiscal& client = context.hub.client<sync::TNotaFiscal>();
    // The moment is set before get() so the paged search starts from the run's since value.
    client.setUltimaSincronizacao(context.since);
    return client.get();
}

sync::RunResult listarTabelasAlteradas(DownloadContext& context)
{
    sync::TUltimaAlteracao& client = context.hub.client<sync::TUltimaAlteracao>();
    client.setUltimaSincronizacao(context.since);
    // Every table in the result is printed, whatever the run result says. The run result is
    // returned only after the output has been flushed.
    const sync::TUltimaAlteracao::Resultado resultado = client.Get();
    for (const QString& tabela : resultado.tabelas)
        context.out << tabela << '\n';
    context.out.flush();
    return resultado.run;
}

const Download* findDownload(const QString& name)
{
    // The match is exact and case-sensitive, and an unknown name gives nullptr. checkGet rejects
    // unknown names before runGet dereferences the result.
    for (const Download& d : downloads())
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

} // namespace zk::synccheck

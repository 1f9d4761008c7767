// The orchestrator's receive steps: one per download, each with the text the
// busy overlay shows while it runs. Both the full and the incremental
// synchronizations use them; the moment in DataSincronizacao goes to the
// client as its changed-since mark (none: the zero moment, everything).
#include "core/base/screenservices.h"
#include "sync/boleto.h"
#include "sync/categoria.h"
#include "sync/cidade.h"
#include "sync/compra.h"
#include "sync/empresa.h"
#include "sync/exclusoes.h"
#include "sync/hub.h"
#include "sync/notafiscal.h"
#include "sync/pixcobranca.h"
#include "sync/produto.h"
#include "sync/produtoadicionais.h"
#include "sync/produtoorigem.h"
#include "sync/produtopacotebarra.h"
#include "sync/produtounidade.h"
#include "sync/relatorioempresa.h"
#include "sync/sincronizador.h"
#include "sync/sistemaintegrado.h"
#include "sync/tabelapreco.h"
#include "sync/usuarioempresa.h"
#include "sync/venda.h"

namespace zk::sync {

// Every receive step goes through here. It shows the step's text, takes the hub's single client of
// that type, and sets that client's changed-since mark before the call. Because the client lives
// in the hub, the mark stays set on it until the next preparar for the same type overwrites it.
template <class Client> Client& TSincronizador::preparar(const char* texto)
{
    screenServices().ExibirAguardando(QString::fromUtf8(texto), nullptr);
    Client& client = hub_.client<Client>();
    const QDateTime desde = DataSincronizacao();
    // The mark is read when the step starts, so DataSincronizacao must be set before each group of
    // steps. An invalid moment, such as the QDateTime() that ReceberTudo sets before the shared
    // tables, becomes momentoZero, so the whole table is fetched.
    client.setUltimaSincronizacao(desde.isValid() ? desde : TSincronizacaoPai::momentoZero());
    return client;
}

RunResult TSincronizador::ReceberExclusoes()
{
    return preparar<TExclusoes>("Excluindo Registros...").Get();
}

RunResult TSincronizador::ReceberCidades()
{
    return preparar<TCidade>("Sincronizando cidades...").get();
}

RunResult TSincronizador::ReceberEmpresas()
{
    return preparar<TEmpresa>("Sincronizando dados da empresa...").Get();
}

RunResult TSincronizador::ReceberUsuarios()
{
    return preparar<TUsuarioEmpresa>("Sincronizando usuários...").get();
}

RunResult TSincronizador::ReceberParametros()
{
    return preparar<TSistemaIntegrado>("Sincronizando parâmetros...").GetParametro();
}

RunResult TSincronizador::ReceberCategorias()
{
    return preparar<TCategoria>("Sincronizando categorias...").Get();
}

RunResult TSincronizador::ReceberOrigensProdutos()
{
    return preparar<TProdutoOrigem>("Sincronizando origens produtos...").get();
}

RunResult TSincronizador::ReceberUnidadesProdutos()
{
    return preparar<TProdutoUnidade>("Sincronizando unidades...").get();
}

RunResult TSincronizador::ReceberProdutos()
{
    return preparar<TProduto>("Sincronizando produtos...").get();
}

RunResult TSincronizador::ReceberProdutoAdicional()
{
    // The groups and the items use the same hub client. The second preparar sets the mark again,
    // taking whatever DataSincronizacao holds at that moment.
    return preparar<TProdutoAdicionais>("Sincronizando produtos adicionais...").GetGrupoAdicionais();
}

RunResult TSincronizador::ReceberProdutoAdicionalItem()
{
    return preparar<TProdutoAdicionais>("Sincronizando produtos adicionais itens...").GetItensAdicionais();
}

RunResult TSincronizador::ReceberCodBarraPacoteProdutos()
{
    return preparar<TProdutoPacoteBarra>("Sincronizando código de barras dos pacotes...").get();
}

RunResult TSincronizador::ReceberTabelasPrecos()
{
    return preparar<TTabelaPreco>("Sincronizando tabelas de preços...").Get();
}

RunResult TSincronizador::ReceberCompras()
{
    // An empty text is passed as the argument of Get; the same holds for the invoices below.
    return preparar<TCompra>("Sincronizando compras...").Get(QString());
}

RunResult TSincronizador::ReceberRelatoriosEmpresa()
{
    return preparar<TRelatorioEmpresa>("Sincronizando modelos de impressões...").Get();
}

RunResult TSincronizador::ReceberVendas()
{
    return preparar<TVenda>("Sincronizando vendas...").Get();
}

RunResult TSincronizador::ReceberNotasFiscais()
{
    return preparar<TNotaFiscal>("Sincronizando notas fiscais...").get(QString());
}

// origemId goes to the client's Get unchanged, as does the boleto step's.
RunResult TSincronizador::ReceberPixCobranca(const QString& origemId)
{
    return preparar<TFinanceiroMovimentoPixCobranca>("Sincronizando pix cobrança...").Get(origemId);
}

RunResult TSincronizador::ReceberBoletos(const QString& origemId)
{
    return preparar<TFinanceiroMovimentoBoleto>("Sincronizando boletos...").Get(origemId);
}

} // namespace zk::sync

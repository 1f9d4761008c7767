/*
 * Holds the unit route in a function-local static built on first use. It hands that route to
 * downloadTable, which fetches it and stores it into produto_unidade, keyed by pru_idpk.
 */
#include "sync/produtounidade.h"

namespace zk::sync {

const DownloadRoute& TProdutoUnidade::route()
{
    static const DownloadRoute r{
        "ProdutoUnidade/ProdutoUnidade",
        RequestStyle::Builder,
        true,
        true,
        {{"empresa_idpk", QueryValue::Empresa}, {"ultima_alteracao", QueryValue::UltimaAlteracao}},
        0,
        true,
        RetryWay::Restart,
        "produto_unidade",
        "pru_idpk",
        "ProdutoUnidadeGet"};
    return r;
}

RunResult TProdutoUnidade::get()
{
    return downloadTable(route());
}

} // namespace zk::sync

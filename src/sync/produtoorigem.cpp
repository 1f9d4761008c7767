/*
 * Holds the origin route in a function-local static built on first use. It hands that route to
 * downloadTable, which does the whole fetch and store into produto_origem.
 */
#include "sync/produtoorigem.h"

namespace zk::sync {

const DownloadRoute& TProdutoOrigem::route()
{
    static const DownloadRoute r{
        "ProdutoOrigem/ProdutoOrigem",
        RequestStyle::Builder,
        true,
        true,
        {{"empresa_idpk", QueryValue::Empresa}, {"ultima_alteracao", QueryValue::UltimaAlteracao}},
        0,
        true,
        RetryWay::Restart,
        "produto_origem",
        "pro_codigo",
        "ProdutoOrigemGet"};
    return r;
}

RunResult TProdutoOrigem::get()
{
    return downloadTable(route());
}

} // namespace zk::sync

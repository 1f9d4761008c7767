/*
 * Describes the two add-on routes and runs each through downloadTable. The groups and the items
 * share one client type, but each is fetched by its own call, and each call hands its own route to
 * the same downloadTable.
 */
#include "sync/produtoadicionais.h"

namespace zk::sync {

const DownloadRoute& TProdutoAdicionais::routeGrupos()
{
    // Built once, on the first call, as a function-local static, so the returned reference stays
    // valid for the rest of the program. Every run reuses the same description.
    static const DownloadRoute r{
        "ProdutoAdicional/Consultar",
        RequestStyle::Builder,
        true,
        true,
        {{"empresa_idpk", QueryValue::Empresa}, {"ultima_alteracao", QueryValue::UltimaAlteracao}},
        0,
        true,
        RetryWay::Restart,
        "produto_adicional",
        "pra_idpk",
        "GetGrupoAdicionais"};
    return r;
}

const DownloadRoute& TProdutoAdicionais::routeItens()
{
    // Same shape as the groups route; only the path, the table produto_adicional_item, the key
    // pai_idpk and the last text differ.
    static const DownloadRoute r{
        "ProdutoAdicional/Item",
        RequestStyle::Builder,
        true,
        true,
        {{"empresa_idpk", QueryValue::Empresa}, {"ultima_alteracao", QueryValue::UltimaAlteracao}},
        0,
        true,
        RetryWay::Restart,
        "produto_adicional_item",
        "pai_idpk",
        "GetItensAdicionais"};
    return r;
}

RunResult TProdutoAdicionais::GetGrupoAdicionais()
{
    return downloadTable(routeGrupos());
}

RunResult TProdutoAdicionais::GetItensAdicionais()
{
    return downloadTable(routeItens());
}

} // namespace zk::sync

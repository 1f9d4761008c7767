/*
 * Declares the category route with designated initializers and runs downloadTable without hooks,
 * so every record goes to the upserter unfiltered.
 */
#include "sync/categoria.h"

namespace zk::sync {

const DownloadRoute& TCategoria::route()
{
    // Unlike the boleto and city routes, charsetUtf8 and needsSuccess are set and a fixed
    // tipo_consulta of "D" is sent. The function-local static is built on the first call and
    // shared afterwards.
    static const DownloadRoute r{.resource = "ProdutoCategoria/Consultar",
                                 .style = RequestStyle::Builder,
                                 .charsetUtf8 = true,
                                 .bearer = true,
                                 .params = {{"empresa_idpk", QueryValue::Empresa},
                                            {"ultima_alteracao", QueryValue::UltimaAlteracao},
                                            {"registro_inicial", QueryValue::RegistroInicial},
                                            {"qtde_registros", QueryValue::QtdeRegistros},
                                            {"total_registros", QueryValue::TotalRegistros},
                                            {"tipo_consulta", QueryValue::Fixed, "D"}},
                                 .pageSize = 2000,
                                 .needsSuccess = true,
                                 .retry = RetryWay::Restart,
                                 .table = "produto_categoria",
                                 .key = "prc_idpk",
                                 .label = "CategoriaGet"};
    return r;
}

RunResult TCategoria::Get()
{
    return downloadTable(route());
}

} // namespace zk::sync

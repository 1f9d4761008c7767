#include "sync/categoria.h"

namespace zk::sync {

const DownloadRoute& TCategoria::route()
{
    static const DownloadRoute r{"ProdutoCategoria/Consultar",
                                 RequestStyle::Builder,
                                 true,
                                 true,
                                 {{"empresa_idpk", QueryValue::Empresa},
                                  {"ultima_alteracao", QueryValue::UltimaAlteracao},
                                  {"registro_inicial", QueryValue::RegistroInicial},
                                  {"qtde_registros", QueryValue::QtdeRegistros},
                                  {"total_registros", QueryValue::TotalRegistros},
                                  {"tipo_consulta", QueryValue::Fixed, "D"}},
                                 2000,
                                 true,
                                 RetryWay::Restart,
                                 "produto_categoria",
                                 "prc_idpk",
                                 "CategoriaGet"};
    return r;
}

RunResult TCategoria::Get()
{
    return downloadTable(route());
}

} // namespace zk::sync

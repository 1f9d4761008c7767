/*
 * Holds the package barcode route and runs it through downloadTable. It is the only route here
 * that asks by address, pages its requests and lists the paging values among its query parameters.
 */
#include "sync/produtopacotebarra.h"

namespace zk::sync {

const DownloadRoute& TProdutoPacoteBarra::route()
{
    // Unlike the unpaged routes, this one sends registro_inicial, qtde_registros and
    // total_registros with each request. It also uses RetryWay::Repeat, so a re-login sends the
    // same page again rather than starting the download over.
    static const DownloadRoute r{"ProdutoPacoteBarra/ProdutoPacoteBarra",
                                 RequestStyle::Address,
                                 false,
                                 true,
                                 {{"empresa_idpk", QueryValue::Empresa},
                                  {"ultima_alteracao", QueryValue::UltimaAlteracao},
                                  {"registro_inicial", QueryValue::RegistroInicial},
                                  {"qtde_registros", QueryValue::QtdeRegistros},
                                  {"total_registros", QueryValue::TotalRegistros}},
                                 1000,
                                 false,
                                 RetryWay::Repeat,
                                 "produto_pacote_barra",
                                 "pcb_idpk",
                                 "ProdutoPacoteBarraGet"};
    return r;
}

RunResult TProdutoPacoteBarra::get()
{
    return downloadTable(route());
}

} // namespace zk::sync

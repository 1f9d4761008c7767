/*
 * Describes the company download as data and runs it once through the shared engine, with the
 * standard writer and no hooks.
 */
#include "sync/empresa.h"

namespace zk::sync {

const DownloadRoute& TEmpresa::route()
{
    // The fields are in DownloadRoute order: a builder request without Accept-Charset, bearer
    // sent, one unpaged request, records stored even without a "sucesso" answer, re-login
    // restarts, rows keyed by emp_idpk in empresa.
    static const DownloadRoute r{"Empresa/Empresa",
                                 RequestStyle::Builder,
                                 false,
                                 true,
                                 {{"empresa_idpk", QueryValue::Empresa},
                                  {"tipo_consulta", QueryValue::Fixed, "D"},
                                  {"ultima_alteracao", QueryValue::UltimaAlteracao}},
                                 0,
                                 false,
                                 RetryWay::Restart,
                                 "empresa",
                                 "emp_idpk",
                                 "EmpresaGet"};
    return r;
}

RunResult TEmpresa::Get()
{
    return downloadTable(route());
}

} // namespace zk::sync

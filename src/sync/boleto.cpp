/*
 * Describes the boleto download as a static route and runs it through downloadTable with a filter
 * applied to each record.
 */
#include "sync/boleto.h"

#include "core/store/recordpage.h"

namespace zk::sync {

const DownloadRoute& TFinanceiroMovimentoBoleto::route()
{
    // The positional fields follow DownloadRoute's declaration order, matching the designated form
    // in categoria.cpp. In that order, charsetUtf8 is false, bearer is true, and needsSuccess is
    // false.
    static const DownloadRoute r{"Boleto/Consultar",
                                 RequestStyle::Builder,
                                 false,
                                 true,
                                 {{"empresa_idpk", QueryValue::Empresa},
                                  {"registro_inicial", QueryValue::RegistroInicial},
                                  {"qtde_registros", QueryValue::QtdeRegistros},
                                  {"total_registros", QueryValue::TotalRegistros},
                                  {"ultima_alteracao", QueryValue::UltimaAlteracao}},
                                 2000,
                                 false,
                                 RetryWay::Repeat401,
                                 "financeiro_movimento_boleto",
                                 "fmb_idpk",
                                 "BoletoGet"};
    return r;
}

RunResult TFinanceiroMovimentoBoleto::Get(const QString& /*origemId*/)
{
    RecordPageHooks hooks;
    // Returning false drops the record before it is stored. The Params argument is left untouched,
    // so no extra columns are added.
    hooks.before = [](const RecordView& record, Params&) {
        return !idAusenteOuZero(record, "fmb_idpk");
    };
    return downloadTable(route(), hooks);
}

} // namespace zk::sync

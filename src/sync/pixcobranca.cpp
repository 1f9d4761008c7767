/*
 * Describes the PIX charge route and downloads it with DownloadClient::downloadTable, passing one
 * hook that filters records. The route is built once, as a function-local static, and reused on
 * every call.
 */
#include "sync/pixcobranca.h"

#include "core/store/recordpage.h"

namespace zk::sync {

const DownloadRoute& TFinanceiroMovimentoPixCobranca::route()
{
    // Rows go to financeiro_movimento_pix, keyed by fmp_idpk. The where value is sent as fixed
    // text on every page.
    static const DownloadRoute r{"Pix/Cobranca",
                                 RequestStyle::Address,
                                 false,
                                 true,
                                 {{"empresa_idpk", QueryValue::Empresa},
                                  {"where", QueryValue::Fixed, "fmp_cobranca_gerada_por = 1"},
                                  {"registro_inicial", QueryValue::RegistroInicial},
                                  {"qtde_registros", QueryValue::QtdeRegistros},
                                  {"total_registros", QueryValue::TotalRegistros},
                                  {"ultima_alteracao", QueryValue::UltimaAlteracao}},
                                 2000,
                                 false,
                                 RetryWay::Repeat401,
                                 "financeiro_movimento_pix",
                                 "fmp_idpk",
                                 "PixCobrancaGet"};
    return r;
}

RunResult TFinanceiroMovimentoPixCobranca::Get(const QString& /*origemId*/)
{
    RecordPageHooks hooks;
    hooks.before = [](const RecordView& record, Params&) {
        // A before hook that returns false skips the record, so one whose fmp_idpk is missing or
        // zero is never stored.
        return !idAusenteOuZero(record, "fmp_idpk");
    };
    return downloadTable(route(), hooks);
}

} // namespace zk::sync

/*
 * Runs the city download with a hook that skips records lacking an id. Before the first record it
 * keeps, the hook inserts the country row that cities refer to.
 */
#include "sync/cidade.h"

#include "core/store/database.h"
#include "core/store/recordpage.h"

namespace zk::sync {

const DownloadRoute& TCidade::route()
{
    static const DownloadRoute r{"Cidade/Cidade",
                                 RequestStyle::Builder,
                                 false,
                                 false,
                                 {{"registro_inicial", QueryValue::RegistroInicial},
                                  {"qtde_registros", QueryValue::QtdeRegistros},
                                  {"total_registros", QueryValue::TotalRegistros},
                                  {"ultima_alteracao", QueryValue::UltimaAlteracao},
                                  {"dispositivo_token", QueryValue::DispositivoToken}},
                                 5000,
                                 false,
                                 RetryWay::Repeat401,
                                 "cidade",
                                 "cid_idpk",
                                 "CidadeGet"};
    return r;
}

RunResult TCidade::get()
{
    Database& db = ConexaoWeb();
    bool paisPronto = false;
    RecordPageHooks hooks;
    hooks.before = [&](const RecordView& cidade, Params&) {
        if (idAusenteOuZero(cidade, "cid_idpk"))
            return false;
        // paisPronto limits the insert to one statement per run, and "insert or ignore" leaves an
        // existing row alone. If no record passes the id check, the row is not made.
        if (!paisPronto) {
            db.execute(QStringLiteral(
                "insert or ignore into pais (pai_idpk, pai_descricao) values (1058, 'BRASIL')"));
            paisPronto = true;
        }
        return true;
    };
    return downloadTable(route(), hooks);
}

} // namespace zk::sync

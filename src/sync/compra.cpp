/*
 * Downloads released purchases through the shared route-driven download and, for each purchase a
 * page stores, replaces its items in compra_item. route() gives the fixed query, page size and
 * target table; Get builds a second upserter for the items and hangs it on the after-record hook,
 * so items are written while their purchase's page is being written. Item refusals are logged
 * under their own label.
 */
#include "sync/compra.h"

#include "core/store/database.h"
#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"

namespace zk::sync {

const DownloadRoute& TCompra::route()
{
    // ultima_alteracao, registro_inicial, qtde_registros, total_registros and empresa_idpk are
    // filled for each page by DownloadClient::request(); the Fixed values go out as written.
    static const DownloadRoute r{"Compra/Compra",
                                 RequestStyle::Builder,
                                 false,
                                 true,
                                 {{"empresa_idpk", QueryValue::Empresa},
                                  {"fields_remove", QueryValue::Fixed, "formas_de_pagamento,nota_fiscal"},
                                  {"ultima_alteracao", QueryValue::UltimaAlteracao},
                                  {"registro_inicial", QueryValue::RegistroInicial},
                                  {"qtde_registros", QueryValue::QtdeRegistros},
                                  {"tipo_consulta", QueryValue::Fixed, "D"},
                                  {"status", QueryValue::Fixed, "L"},
                                  {"total_registros", QueryValue::TotalRegistros},
                                  {"orderby", QueryValue::Fixed, "com_idpk desc"}},
                                 250,
                                 false,
                                 RetryWay::Repeat,
                                 "compra",
                                 "com_idpk",
                                 "CompraGet"};
    return r;
}

RunResult TCompra::Get(const QString& /*idpk*/)
{
    Database& db = ConexaoWeb();
    // One item upserter serves every purchase of the run, with unreadable dates refused as in the
    // purchase upserter.
    std::unique_ptr<RecordUpserter> itens = upserterFor(db, "compra_item", "coi_idpk");
    NestedRecords nested;
    RecordPageHooks item;
    // Item refusals are logged under coi_idpk; no kept table is named, so the refusal record
    // carries none.
    logRefusalsUnder(item, QStringLiteral("CompraGet\\itens"), "coi_idpk");
    RecordPageHooks hooks;
    hooks.after = [&](const RecordView& compra) {
        const std::string_view raw = compra.raw("itens");
        // An absent or empty "itens" leaves the stored items untouched; only a non-empty array
        // replaces them.
        if (!nonEmptyArray(raw))
            return;
        // Old items go first so that items the service no longer lists do not linger; an
        // unreadable com_idpk gives 0, which matches purchase 0 instead.
        db.execute(QStringLiteral("delete from compra_item where (coi_compra_idpk = :compra)"),
                   {{QStringLiteral("compra"), integerMember(compra, "com_idpk")}});
        nested.store(raw, *itens, item);
    };
    return downloadTable(route(), hooks);
}

} // namespace zk::sync

/*
 * Downloads price tables through the shared download route and, as each table record is stored,
 * stores that table's nested exception records with the table's company and id added as extra
 * fields.
 */
#include "sync/tabelapreco.h"

#include "core/store/recordpage.h"
#include "core/store/recordupserter.h"

namespace zk::sync {

const DownloadRoute& TTabelaPreco::route()
{
    static const DownloadRoute r{
        "TabelaPreco/Consultar",
        RequestStyle::Builder,
        false,
        true,
        {{"empresa_idpk", QueryValue::Empresa}, {"ultima_alteracao", QueryValue::UltimaAlteracao}},
        0,
        false,
        RetryWay::Restart,
        "tabela_preco",
        "tap_idpk",
        "TabelaPrecoGet"};
    return r;
}

RunResult TTabelaPreco::Get()
{
    std::unique_ptr<RecordUpserter> excecoes = upserterFor(ConexaoWeb(), "tabela_preco_excecao", "tpe_idpk");
    NestedRecords nested;
    Params daTabela;
    RecordPageHooks excecao;
    logRefusalsUnder(excecao, QStringLiteral("TabelaPrecoGet\\tabela_preco_excecao"), "tpe_idpk");
    // Every exception record gets a copy of daTabela as its extra fields, so it carries the ids of
    // the table whose after hook is storing it.
    excecao.before = [&daTabela](const RecordView&, Params& extra) {
        extra = daTabela;
        return true;
    };
    RecordPageHooks hooks;
    hooks.after = [&](const RecordView& tabela) {
        // daTabela must be filled before nested.store runs, since the exception hook reads it;
        // both ids come from the table record itself.
        daTabela = {{QStringLiteral("tpe_empresa_idpk"), integerMember(tabela, "tap_empresa_idpk")},
                    {QStringLiteral("tpe_tabela_preco_idpk"), integerMember(tabela, "tap_idpk")}};
        nested.store(tabela.raw("tabela_preco_excecao"), *excecoes, excecao);
    };
    return downloadTable(route(), hooks);
}

} // namespace zk::sync

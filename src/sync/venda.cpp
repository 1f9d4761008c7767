/*
 * Queues sales documents for printing. For each sales type chosen by the document filters, it
 * builds a where clause from the type and its origins. It then pages through the service's sales
 * changed since the last synchronization and hands each page to enfileirarPagina, with montar
 * mapping a record to a queue row. One RecordRefusals object is shared by all types, so refusals
 * collect across types and decide the final result.
 */
#include "sync/venda.h"

#include "core/base/text.h"

namespace zk::sync {

namespace {

// Describes sales to the queue feeder by origin, id member and last-change member.
const QueueFeeder::Documento kVenda{OrigemDocumento::Venda, "ven_idpk", "ven_ultima_alteracao", "GetVenda"};

// The member holding doc_data_hora for a stored type; empty for the
// bonus document, whose date and time are joined.
const char* membroDataPorTipo(const QString& tipo)
{
    // Types are compared exactly, accents included, so a type spelled without the accent falls
    // through to ven_data.
    if (tipo == QLatin1String("pedido"))
        return "ven_data_pedido";
    if (tipo == QStringLiteral("orçamento"))
        return "ven_data_orcamento";
    if (tipo == QStringLiteral("bonificação"))
        return "";
    if (tipo == QLatin1String("venda"))
        return "ven_data_venda";
    return "ven_data";
}

} // namespace

RunResult TVenda::Get()
{
    // No filters or no selected types means there is nothing to ask for, and that counts as done.
    const IDocumentFilters* filtros = documentFilters();
    if (!filtros)
        return RunResult::done();
    const QStringList tipos = filtros->ParametrosTipoDocumentosVenda();
    if (tipos.isEmpty())
        return RunResult::done();
    // A company id that does not parse ends the run as incomplete before any request is sent.
    const std::optional<qint64> idEmpresa = empresa();
    if (!idEmpresa)
        return RunResult::incomplete(
            QStringLiteral("Venda/Venda: empresa inválida (\"%1\")").arg(EmpresaIdpk()));
    // A refused sale does not keep the other types from being queued.
    RecordRefusals recusas(ConexaoWeb(), EmpresaIdpk());
    // Empty type names are skipped. The first type whose fetch fails ends the loop with its
    // result, so later types are not fetched in that run.
    for (const QString& tipo : tipos) {
        if (tipo.isEmpty())
            continue;
        if (RunResult r = buscarTipo(tipo, *idEmpresa, *filtros, recusas); !r)
            return r;
    }
    // Reached only when every type was fetched; the refusals collected over all types then decide
    // the result.
    return recusas.result(QStringLiteral("Venda/Venda"));
}

RunResult TVenda::buscarTipo(const QString& tipo, qint64 idEmpresa, const IDocumentFilters& filtros,
                             RecordRefusals& recusas)
{
    const QString origens = filtros.ParametrosSistemaIntegradoIdpk(tipo);
    const QString marcadores = filtros.ParametrosMarcadoresIdpk(tipo);
    // TextoSql puts the type into the clause as an SQL text value. The origins filter is appended
    // in parentheses so its own ors stay grouped: origins "a or b" give "ven_tipo = 'pedido' and
    // (a or b)".
    QString where = QStringLiteral("ven_tipo = ") + TextoSql(tipo);
    if (!origens.isEmpty())
        where += QStringLiteral(" and (") + origens + QLatin1Char(')');

    auto send = [&](int start, const QString& flag) {
        RestRequest request;
        request.resource = QStringLiteral("Venda/Venda");
        request.params = {{QStringLiteral("empresa_idpk"), QString::number(idEmpresa)},
                          {QStringLiteral("marcadores"), marcadores},
                          {QStringLiteral("where"), where},
                          {QStringLiteral("fields_remove"), QStringLiteral("acoes,venda_nota_fiscal")},
                          {QStringLiteral("ultima_alteracao"), formatarDataConsulta(ultimaSincronizacao())},
                          {QStringLiteral("registro_inicial"), QString::number(start)},
                          {QStringLiteral("qtde_registros"), QString::number(kTamanhoPagina)},
                          {QStringLiteral("tipo_consulta"), QStringLiteral("D")},
                          {QStringLiteral("total_registros"), flag}};
        return sendBuilder(request);
    };
    // Fills one queue row from one sale record. The whole record is kept in docDados as text,
    // alongside the fields picked out for display.
    auto montar = [](const Json& registro, LinhaFilaImpressao& linha) {
        linha.docNumero = ObterValorJsonTexto(registro, "ven_numero");
        linha.docValorTotal = ObterValorJsonDouble(registro, "ven_valor_total");
        linha.docTipo = ObterValorJsonTexto(registro, "ven_tipo");
        linha.docStatus = ObterValorJsonTexto(registro, "ven_status");
        const char* membro = membroDataPorTipo(linha.docTipo);
        // An empty member name selects the joined form: ven_data and ven_hora with a space
        // between. The second argument names the member or members the date came from.
        linha.docDataHora = *membro ? dataHora(ObterValorJsonTexto(registro, membro), membro)
                                    : dataHora(ObterValorJsonTexto(registro, "ven_data") + QLatin1Char(' ') +
                                                   ObterValorJsonTexto(registro, "ven_hora"),
                                               "ven_data, ven_hora");
        linha.docDados = QString::fromLatin1(JsonParaBytesAscii(registro));
        linha.docCliente = primeiroPreenchido(
            registro, {"ven_cliente_nome", "ven_cliente_apelido", "ven_cliente_documento"});
    };
    RunResult r = fetchPages(kTamanhoPagina, send, [&](const Json& answer) {
        return enfileirarPagina(answer, idEmpresa, kVenda, montar, recusas);
    });
    // A failure's reason gets the resource and type in front, for example "Venda/Venda (pedido): "
    // followed by the original reason.
    if (!r)
        r.reason = QStringLiteral("Venda/Venda (%1): %2").arg(tipo, r.reason);
    return r;
}

} // namespace zk::sync

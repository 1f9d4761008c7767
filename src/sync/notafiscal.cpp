/*
 * Asks the service for pages of invoices and turns each record into a print-queue row. get first
 * checks the filters and the company. fetchPages then calls send with each page's starting record
 * and hands each answer to enfileirarPagina, which uses montar to fill a row and RecordRefusals to
 * count what the local database rejects. The result combines the paging outcome with those
 * refusals.
 */
#include "sync/notafiscal.h"

namespace zk::sync {

namespace {

// Describes the invoice document to enfileirarPagina: its origin, the id and last-change members
// of each record, and the name passed with it.
const QueueFeeder::Documento kNotaFiscal{OrigemDocumento::NotaFiscal, "nof_idpk", "nof_ultima_alteracao",
                                         "GetNotaFiscal"};

// Members the service is asked to leave out of each record, sent as fields_remove.
const QString kCamposRemovidos =
    QStringLiteral("sistema_integrado, eventos, referenciadas, reboques, estorno, "
                   "autorizados, acoes, venda_nota_fiscal, venda_externa");

} // namespace

QVariant TNotaFiscal::statusDocumento(const QString& nofStatus)
{
    static const char* const kStatus[] = {"aguardando", "incorreta", "emitida",
                                          "cancelada",  "rejeitada", "estornada"};
    bool ok = false;
    const int code = nofStatus.trimmed().toInt(&ok);
    // The text is trimmed, then code - 1 indexes the six names. Example: " 3 " gives "emitida";
    // "0", "7" or "abc" give a null QVariant.
    if (!ok || code < 1 || code > 6)
        return {};
    return QString::fromLatin1(kStatus[code - 1]);
}

RunResult TNotaFiscal::get(const QString& idpk)
{
    // A non-empty idpk gets an incomplete result and sends no request.
    if (!idpk.isEmpty())
        return RunResult::incomplete(
            QStringLiteral("NotaFiscal/NotaFiscal: consulta de uma nota só não é usada"));
    const IDocumentFilters* filtros = documentFilters();
    // Missing filters, or filters that want no invoices, make a completed run, not a failure.
    if (!filtros || !filtros->NotaFiscalSelecionada())
        return RunResult::done();
    const std::optional<qint64> idEmpresa = empresa();
    if (!idEmpresa)
        return RunResult::incomplete(
            QStringLiteral("NotaFiscal/NotaFiscal: empresa inválida (\"%1\")").arg(EmpresaIdpk()));
    const QString tipo = filtros->ParametrosTipoNotaFiscal();
    const QString where =
        filtros->NotaFiscalPertenceRomaneio() ? QStringLiteral("nof_romaneio_idpk is not null") : QString();

    // The second argument is ignored. start is the record offset fetchPages gives for the page.
    // The mark is read again through ultimaSincronizacao each time a page is built.
    auto send = [&](int start, const QString&) {
        RestRequest request;
        request.resource = QStringLiteral("NotaFiscal/NotaFiscal");
        request.params = {
            {QStringLiteral("empresa_idpk"), QString::number(*idEmpresa)},
            {QStringLiteral("fields_remove"), kCamposRemovidos},
            {QStringLiteral("where"), where},
            {QStringLiteral("tipo"), tipo},
            {QStringLiteral("status"), QStringLiteral(R"(["emitida","cancelada","estornada"])")},
            {QStringLiteral("ultima_alteracao"), formatarDataConsulta(ultimaSincronizacao())},
            {QStringLiteral("registro_inicial"), QString::number(start)},
            {QStringLiteral("qtde_registros"), QString::number(kTamanhoPagina)},
            {QStringLiteral("tipo_consulta"), QStringLiteral("D")},
            // every page asks for the total
            {QStringLiteral("total_registros"), QStringLiteral("S")}};
        return sendAddress(request);
    };
    auto montar = [](const Json& registro, LinhaFilaImpressao& linha) {
        // Built from an empty literal, so imp_erro gets empty text.
        linha.impErro = QString(QLatin1String(""));
        linha.docNumero = ObterValorJsonTexto(registro, "nof_numero");
        linha.docValorTotal = ObterValorJsonDouble(registro, "nof_total_nota");
        linha.docTipo = QStringLiteral("nota fiscal");
        linha.docStatus = statusDocumento(ObterValorJsonTexto(registro, "nof_status"));
        // Issue date and time are joined with a space before parsing. The second argument names
        // the members they came from.
        linha.docDataHora = dataHora(ObterValorJsonTexto(registro, "nof_data_emissao") + QLatin1Char(' ') +
                                         ObterValorJsonTexto(registro, "nof_hora_emissao"),
                                     "nof_data_emissao, nof_hora_emissao");
        linha.docDados = QString::fromLatin1(JsonParaBytesAscii(registro));
        // The customer is the first filled member, in this order: company name, then trade name,
        // then CNPJ/CPF.
        linha.docCliente = primeiroPreenchido(
            registro, {"nof_dest_razao_social", "nof_dest_nome_fantasia", "nof_dest_cnpj_cpf"});
    };
    // One collector is shared by every page, so the refusals are summed over the whole run.
    RecordRefusals recusas(ConexaoWeb(), EmpresaIdpk());
    RunResult r = fetchPages(kTamanhoPagina, send, [&](const Json& answer) {
        return enfileirarPagina(answer, *idEmpresa, kNotaFiscal, montar, recusas);
    });
    // Only a failed paging result gets the resource prefix. Refusals are added afterwards under
    // their own label, so a run that read every page can still end incomplete.
    if (!r)
        r.reason = QStringLiteral("NotaFiscal/NotaFiscal: ") + r.reason;
    r.add(recusas.result(QStringLiteral("NotaFiscal/NotaFiscal")));
    return r;
}

} // namespace zk::sync

/*
 * Holds the client for the integrated system's settings: GetParametro downloads the settings
 * records of the open company and of this device, PostParametro uploads the locally flagged ones,
 * and GetSqlAtualizacao fetches the integrated system's own record. Downloaded records are first
 * cut down to the pairs this device keeps, with the document stored as text. Each stored row also
 * gets a flattened copy of its document in dados_calculados, built by calculados. Uploads re-key
 * each sent row to the code the service gave it.
 */
#include "sync/sistemaintegrado.h"

#include "core/base/errorsink.h"
#include "core/session/idpk.h"
#include "core/session/parametros.h"
#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "sync/hub.h"

namespace zk::sync {
namespace {

const QString kClasseSistemaIntegrado = QStringLiteral("TSistemaIntegrado");
// The label under which save failures of downloaded settings are logged, used both by
// paresGuardados and by gravarRegistros.
const QString kLabelSalvando = QStringLiteral("GetParametro\\SalvandoParametro");

// The integrated system's code as text, sent with every request of this client.
QString sistemaIntegrado()
{
    return QString::number(TSincronizacao::kSistemaIntegradoIdpk);
}

// Only null and the empty string count as empty: 0, false, an empty array and an empty object do
// not.
bool vazio(const Json& value)
{
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// The pairs of a downloaded settings record that this device keeps, with the
// document as its text when it is one.
Json paresGuardados(const Json& record)
{
    Json kept = Json::object();
    for (const char* key : {"sip_idpk", "sip_empresa_idpk", "sip_ultima_alteracao"})
        if (record.contains(key))
            kept[key] = record[key];
    // A null or empty device code is left out of the kept pairs rather than written.
    if (const auto it = record.find("sip_dispositivo_idpk"); it != record.end() && !vazio(*it))
        kept["sip_dispositivo_idpk"] = *it;
    const auto sii = record.find("sip_dispositivo_sistema_integrado_idpk");
    // A record with no such key gets 0.
    kept["sip_dispositivo_sistema_integrado_idpk"] = sii != record.end() ? *sii : Json(0);
    // A usable document is kept as its text. An unusable non-null one is logged and its key left
    // out. A null one is left out silently.
    if (const auto dados = record.find("sip_dados"); dados != record.end()) {
        QString why;
        if (ehDocumentoParametros(*dados, &why))
            kept["sip_dados"] = textoParametros(*dados).toStdString();
        else if (!dados->is_null())
            RegistrarExcecao(QStringLiteral("Parâmetros %1 recebidos sem documento utilizável (%2); o "
                                            "documento gravado fica.")
                                 .arg(ObterValorJsonTexto(record, "sip_idpk"), why),
                             kClasseSistemaIntegrado, kLabelSalvando);
    }
    return kept;
}

// The flattened copy of a stored document, or nothing when it cannot be read.
std::optional<QString> calculados(const QString& dados)
{
    // Tells two failures apart: an unreadable document gives nothing, while a readable one that
    // MontarPropriedades cannot flatten gives an empty text.
    const std::optional<Json> document = lerDocumentoParametros(dados);
    if (!document)
        return std::nullopt;
    const std::optional<Json> flat = MontarPropriedades(*document);
    return flat ? textoParametros(*flat) : QString();
}

} // namespace

QString TSistemaIntegrado::dispositivoIdpk(const QString& empresaIdpk) const
{
    // Empty when there is no hub, or when the trimmed code is not an idpk.
    const QString id = hub() ? hub()->GetDispositivoIdpk(empresaIdpk).trimmed() : QString();
    return ehIdpk(id) ? id : QString();
}

RunResult TSistemaIntegrado::GetParametro()
{
    RestRequest request;
    request.resource = QStringLiteral("SistemaIntegrado/Parametro");
    // Asks for the rows of this device and the rows bound to no device, changed since the client's
    // mark.
    request.params = {{QStringLiteral("empresa_idpk"), EmpresaIdpk()},
                      {QStringLiteral("sistema_integrado_idpk"), sistemaIntegrado()},
                      {QStringLiteral("where"),
                       QStringLiteral("(sip_dispositivo_idpk = %1) or (sip_dispositivo_idpk is null)")
                           .arg(dispositivoIdpk(EmpresaIdpk()))},
                      {QStringLiteral("orderby"), QStringLiteral("sip_dispositivo_idpk desc")},
                      {QStringLiteral("ultima_alteracao"), formatarDataConsulta(ultimaSincronizacao())}};
    const Exchange ex = exchange([&] { return sendBuilder(request); });
    // A missing answer, a failure status or a body that is no object ends the download as
    // incomplete, with nothing written.
    if (ex.outcome != Exchange::Outcome::Answered || ex.answer.failureStatus() || !ex.answer.isObject())
        return RunResult::incomplete(describe(ex, request.resource));
    const Json* registros = ObterValorJsonArray(*ex.answer.json, "registros");
    if (!registros)
        return RunResult::incomplete(describe(ex, request.resource));

    Json kept = Json::array();
    // Entries that are not objects pass on unchanged.
    for (const Json& record : *registros)
        kept.push_back(record.is_object() ? paresGuardados(record) : record);
    Database& db = ConexaoWeb();
    // For each record, the hook builds dados_calculados from the document just received. A record
    // that brought none (null or unusable) uses the one stored locally under its sip_idpk. An
    // unreadable document adds no parameter; one that cannot be flattened adds an empty text.
    const PageWrite written = gravarRegistros(
        kept, QLatin1String(kTabela), QStringLiteral("sip_idpk"), kLabelSalvando, false,
        [&db](const Json& record) {
            QString dados;
            if (const auto it = record.find("sip_dados"); it != record.end())
                dados = QString::fromStdString(it->get<std::string>());
            else
                dados = db.scalar(QStringLiteral("select sip_dados from sistema_integrado_parametro "
                                                 "where sip_idpk = :id"),
                                  {{QStringLiteral("id"), ObterValorJsonTexto(record, "sip_idpk")}})
                            .toString();
            const std::optional<QString> flat = calculados(dados);
            return flat ? Params{{QStringLiteral("dados_calculados"), *flat}} : Params{};
        });
    return written.run;
}

RunResult TSistemaIntegrado::PostParametro()
{
    const QString label = QStringLiteral("PostParametro");
    const QString empresa = EmpresaIdpk().trimmed();
    // A company code that is not an idpk stops the upload before any query.
    if (!ehIdpk(empresa))
        return RunResult::incomplete(
            QStringLiteral("Envio de parâmetros sem empresa válida (\"%1\").").arg(empresa));
    Database& db = conexaoPrincipal();
    struct Linha
    {
        qint64 idpk;
        qint64 empresa;
        QString dados;
    };
    std::vector<Linha> rows;
    {
        // The flagged rows are read into memory under the lock. The lock ends with the block,
        // before any request is sent.
        Database::Lock lock = db.lock();
        Statement select(db, QStringLiteral("select sip_idpk, sip_empresa_idpk, sip_dados from "
                                            "sistema_integrado_parametro where (sincronizacao = 1) and "
                                            "(sip_empresa_idpk = :empresa)"));
        select.bind(QStringLiteral("empresa"), empresa.toLongLong());
        while (select.step())
            rows.push_back({select.columnInt64(0), select.columnInt64(1), select.columnText(2)});
    }

    RunResult result = RunResult::done();
    // Every failure is logged, but the result keeps only the first reason.
    auto falhou = [&](const QString& why) {
        RegistrarExcecao(why, kClasseSistemaIntegrado, label);
        if (result)
            result = RunResult::incomplete(why);
    };
    for (const Linha& row : rows) {
        QString why;
        const std::optional<Json> document = lerDocumentoParametros(row.dados, &why);
        // An unreadable document is not sent and its row is not touched, so it stays flagged for
        // the next upload.
        if (!document) {
            falhou(QStringLiteral("Parâmetros %1 não enviados: %2.").arg(row.idpk).arg(why));
            continue;
        }
        RestRequest request;
        request.verb = Verb::Post;
        request.resource = QStringLiteral("SistemaIntegrado/Parametro");
        request.params = {
            {QStringLiteral("empresa_idpk"), EmpresaIdpk()},
            {QStringLiteral("sistema_integrado_idpk"), sistemaIntegrado()},
            {QStringLiteral("dispositivo_idpk"), dispositivoIdpk(QString::number(row.empresa))}};
        request.body = Json{{"sip_dados", *document}};
        const Exchange ex = exchange([&] { return sendAddress(request); });
        // A stopped exchange ends the upload. This row and all later ones stay flagged.
        if (ex.outcome == Exchange::Outcome::Stopped) {
            falhou(describe(ex, request.resource));
            return result;
        }
        // Any other failure skips just this row, leaving it flagged.
        if (ex.outcome != Exchange::Outcome::Answered || !ex.answer.isObject() || !ex.answer.sucesso()) {
            falhou(describe(ex, request.resource));
            continue;
        }
        const QString idText = ex.answer.text("sip_idpk").trimmed();
        // The service's code must be a positive idpk. Otherwise the row is left as it is.
        if (!ehIdpk(idText) || idText.toLongLong() <= 0) {
            falhou(QStringLiteral("O serviço confirmou os parâmetros %1 sem um código válido (\"%2\").")
                       .arg(row.idpk)
                       .arg(idText));
            continue;
        }
        const qint64 servico = idText.toLongLong();
        const std::optional<QString> flat = calculados(row.dados);
        // enviado is the text read before sending. Comparing it with the row's current sip_dados
        // tells whether the document changed while it travelled.
        Params params = {{QStringLiteral("id"), row.idpk},
                         {QStringLiteral("servico"), servico},
                         {QStringLiteral("enviado"), row.dados},
                         {QStringLiteral("dados_calculados"), flat.value_or(QString())}};
        // Each row's rewrite runs in its own transaction, so rows finished before a later failure
        // keep their new codes.
        Transaction tx(db);
        // Example: local row 5 is sent and the service answers 12. If row 12 already exists
        // locally, row 12 takes row 5's current document and row 5 is deleted; otherwise row 5 is
        // renamed to 12. When the answer is 5 itself, the row is only updated.
        const bool outra = servico != row.idpk &&
                           db.scalar(QStringLiteral("select count(*) from sistema_integrado_parametro "
                                                    "where sip_idpk = :servico"),
                                     {{QStringLiteral("servico"), servico}})
                                   .toLongLong() > 0;
        // A document changed while it travelled stays flagged: that change
        // has not been sent yet.
        if (outra) {
            db.execute(
                QStringLiteral("update sistema_integrado_parametro set sip_dados = (select sip_dados from "
                               "sistema_integrado_parametro where sip_idpk = :id), "
                               "dados_calculados = :dados_calculados, sincronizacao = (select case when "
                               "sip_dados = :enviado then 0 else 1 end from sistema_integrado_parametro "
                               "where sip_idpk = :id) where sip_idpk = :servico"),
                params);
            db.execute(QStringLiteral("delete from sistema_integrado_parametro where sip_idpk = :id"),
                       {{QStringLiteral("id"), row.idpk}});
        } else {
            db.execute(QStringLiteral("update sistema_integrado_parametro set sip_idpk = :servico, "
                                      "dados_calculados = :dados_calculados, sincronizacao = case when "
                                      "sip_dados = :enviado then 0 else 1 end where sip_idpk = :id"),
                       params);
        }
        tx.commit();
    }
    return result;
}

std::optional<Json> TSistemaIntegrado::GetSqlAtualizacao()
{
    RestRequest request;
    request.resource = QStringLiteral("SistemaIntegrado/Consultar");
    // Asks for the integrated system's record by its code, without the bearer token.
    request.params = {{QStringLiteral("where"), QStringLiteral("sii_idpk=") + sistemaIntegrado()}};
    request.bearer = false;
    const ApiAnswer answer = sendBuilder(request);
    // A failed service's body is no script list, whatever it holds.
    if (answer.status == 0 || answer.status == 401 || answer.failureStatus())
        return std::nullopt;
    // The parsed body, handed on as it came.
    return answer.json;
}

} // namespace zk::sync

/*
 * Pages through the service's list of changed tables and collects each record's table name. When
 * the run fails, the reason is made to name the resource.
 */
#include "sync/ultimaalteracao.h"

namespace zk::sync {

TUltimaAlteracao::Resultado TUltimaAlteracao::Get(const QString& tabela)
{
    Resultado resultado;
    ApiAnswer ultima; // the last answer, to find the tag of an "erro"
    // send keeps each answer in ultima, so once fetchPages stops, the last answer read can be
    // checked for an error object.
    auto send = [&](int start, const QString& flag) {
        RestRequest request;
        request.resource = QStringLiteral("UltimaAlteracao/Consultar");
        request.params = {{QStringLiteral("empresa_idpk"), EmpresaIdpk()},
                          {QStringLiteral("registro_inicial"), QString::number(start)},
                          {QStringLiteral("qtde_registros"), QString::number(kTamanhoPagina)},
                          {QStringLiteral("total_registros"), flag},
                          {QStringLiteral("tabela"), tabela},
                          {QStringLiteral("ultima_alteracao"), formatarDataConsulta(ultimaSincronizacao())}};
        ultima = sendBuilder(request);
        return ultima;
    };
    resultado.run = fetchPages(kTamanhoPagina, send, [&](const Json& answer) {
        for (const Json& registro : *ObterValorJsonArray(answer, "registros"))
            resultado.tabelas << ObterValorJsonTexto(registro, "ula_tabela");
        return RunResult::done();
    });
    // A refused token (401) is the re-login's business, not the company's.
    if (!resultado.run && ultima.status != 401 && ultima.isObject() && ultima.erro()) {
        // The tag goes last, after any names from pages already read, and the reason is rebuilt
        // from the answer's message and tag. Any other failure keeps the reason fetchPages gave,
        // with the resource name in front.
        resultado.tabelas << ultima.text("tag");
        resultado.run.reason = QStringLiteral("UltimaAlteracao/Consultar: %1 (%2)")
                                   .arg(ultima.text("mensagem"), ultima.text("tag"));
    } else if (!resultado.run) {
        resultado.run.reason = QStringLiteral("UltimaAlteracao/Consultar: ") + resultado.run.reason;
    }
    return resultado;
}

} // namespace zk::sync

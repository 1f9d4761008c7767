/*
 * Sends the login payload once through sendBuilder, without going through exchange, so a rejection
 * triggers no re-login or retry.
 */
#include "sync/auth.h"

namespace zk::sync {

std::optional<Json> TAuth::Logar(const Json* payload)
{
    if (!payload || payload->is_null())
        return std::nullopt;
    RestRequest request;
    request.verb = Verb::Post;
    request.resource = QStringLiteral("Login/Logar");
    request.bearer = false;
    request.body = *payload;
    const ApiAnswer answer = sendBuilder(request);
    // Only a missing answer is exceptional here. An error status that carries a JSON body still
    // reaches the caller, who must read it.
    if (answer.noAnswer())
        throw LoginUnavailable(QStringLiteral("Não foi possível conectar ao serviço para autenticar: %1")
                                   .arg(answer.error)
                                   .toStdString());
    if (!answer.json)
        return std::nullopt;
    return answer.json;
}

} // namespace zk::sync

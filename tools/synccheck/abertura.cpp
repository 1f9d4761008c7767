/*
 * Prepares a synccheck run by checking the service address from the environment and opening the
 * company the connected user left open; each failure throws std::runtime_error with a message.
 */
#include "abertura.h"

#include "core/base/serviceaddress.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "sync/runtime.h"

#include <stdexcept>

namespace zk::synccheck {

void verificarEnderecoServico()
{
    const QString url = qEnvironmentVariable("ZELKORIA_API_URL").trimmed();
    // An unset or blank variable passes; only a non-empty value must be accepted.
    if (!url.isEmpty() && !enderecoServicoAceito(url))
        throw std::runtime_error(
            QStringLiteral("ZELKORIA_API_URL recusado: \"%1\" (só https, ou http para esta máquina).")
                .arg(url)
                .toStdString());
}

qint64 abrirEmpresaAberta(sync::Runtime& runtime)
{
    if (!runtime.CarregarUsuarioAberto())
        throw std::runtime_error("Nenhum usuário conectado: entre com synccheck login.");
    const QString empresa = runtime.Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk;
    // "0" is refused as well as anything ehIdpk rejects.
    if (!ehIdpk(empresa) || empresa == QLatin1String("0"))
        throw std::runtime_error("Nenhuma empresa aberta.");
    runtime.AbrirEmpresa(empresa);
    // Runs only after AbrirEmpresa returns.
    return empresa.toLongLong();
}

} // namespace zk::synccheck

// synccheck login: signs in with --email and --password as the sign-in screen
// does (the sign-in itself runs before every command that is given them), and
// nothing more: no synchronization.
#include "commands.h"
#include "core/session/sessao.h"
#include "exitcodes.h"
#include "sync/runtime.h"

namespace zk::synccheck {

QString checkLogin(const Arguments& args)
{
    if (!args.hasCredentials())
        return QStringLiteral("login precisa de --email e --password.");
    if (!args.names.isEmpty())
        return QStringLiteral("login não recebe nomes.");
    return {};
}

int runLogin(Context& context)
{
    const TDadosUsuario usuario = context.runtime.Sessao().Usuario().DadosUsuario();
    context.err << "Usuário conectado: " << usuario.Nome << " (" << usuario.Idpk << ")\n";
    return kExitComplete;
}

} // namespace zk::synccheck

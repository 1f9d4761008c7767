/*
 * Builds credential-store keys by prefixing a user id with "senha:" or "token:".
 */
#include "core/session/secretstore.h"

namespace zk {

QString chaveSenhaUsuario(const QString& usuarioIdpk)
{
    return QStringLiteral("senha:") + usuarioIdpk;
}

QString chaveTokenUsuario(const QString& usuarioIdpk)
{
    return QStringLiteral("token:") + usuarioIdpk;
}

} // namespace zk

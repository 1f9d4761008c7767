/*
 * Reads the open company's id from the session's user data. It gives 0 without a session or when
 * ehIdpk rejects the stored value.
 */
#include "labels/contextoetiquetas.h"

#include "core/session/idpk.h"
#include "core/session/sessao.h"

namespace zk::labels {

qint64 ContextoEtiquetas::empresaAberta() const
{
    if (!sessao)
        return 0;
    const QString e = sessao->Usuario().DadosUsuario().EmpresaAbertaIdpk;
    return ehIdpk(e) ? e.toLongLong() : 0;
}

} // namespace zk::labels

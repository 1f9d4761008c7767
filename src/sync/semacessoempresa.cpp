// The company the service no longer lets the user open: asked whether to
// discard it, the user's link to it goes, the user's next company (none when
// it was the last) becomes the open one, and the main window loads it once
// the gate is open again, since that load runs a synchronization of its own.
#include "core/base/errorsink.h"
#include "core/base/screenservices.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "sync/sincronizador.h"

namespace zk::sync {

void TSincronizador::SemAcessoEmpresa()
{
    const bool descartar = screenServices().Perguntar(
        QStringLiteral("Sem permissão de acesso a empresa!\r\n\r\nDeseja descartá-la?"),
        QStringLiteral("Aviso"), IconeMensagem::Aviso);
    if (!descartar)
        return;
    try {
        const qint64 usuario = exigirIdpk(sessao_.Usuario().DadosUsuario().Idpk, "usuário");
        const qint64 empresa = exigirIdpk(EmpresaIdpkSincronizando(), "empresa");
        Database& db = dm_.Conexao();
        db.execute(QStringLiteral("delete from usuario_empresa where (use_usuario_idpk = :usuario) "
                                  "and (use_empresa_idpk = :empresa)"),
                   {{QStringLiteral("usuario"), usuario}, {QStringLiteral("empresa"), empresa}});
        const QVariant proxima = db.scalar(
            QStringLiteral("select use_empresa_idpk from usuario_empresa where use_usuario_idpk = :usuario"),
            {{QStringLiteral("usuario"), usuario}});
        sessao_.Usuario().TrocarEmpresaAbertaUsuario(proxima.isNull() ? QString() : proxima.toString());
        if (std::function<void()> carregar = carregarEmpresa_.get())
            gate_.aoLiberar(std::move(carregar));
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("Exception"),
                         QStringLiteral("SemAcessoEmpresa"));
        screenServices().MostrarErro(QStringLiteral("Não foi possível excluir a empresa do usuário!"));
    }
}

} // namespace zk::sync

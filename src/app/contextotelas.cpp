#include "app/contextotelas.h"

#include "core/base/errorsink.h"
#include "core/session/configuracaoempresa.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "core/session/usuario.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "shell/frm_background.h"
#include "shell/route_params.h"
#include "sync/clientbase.h"
#include "sync/hub.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

namespace zk {

ContextoTelasEntrada contextoTelasEntrada(TFrmBackGround& janela, sync::Runtime& runtime)
{
    ContextoTelasEntrada c;
    TFrmBackGround* w = &janela;
    sync::Runtime* r = &runtime;
    c.login.entrar = [r](const QString& email, const QString& senha) {
        const auto resultado = r->Entrar(email, senha);
        switch (resultado.kind) {
        case sync::Runtime::Entrada::Ok:
            return ResultadoLogin{};
        case sync::Runtime::Entrada::SemConexao:
            // The screen names the state, not the transport's reason.
            return ResultadoLogin{ResultadoLogin::Tipo::SemConexao,
                                  QStringLiteral("Dispositivo sem conexão de internet.")};
        case sync::Runtime::Entrada::Recusada:
            break;
        }
        return ResultadoLogin{ResultadoLogin::Tipo::Recusada, resultado.mensagem};
    };
    c.login.exibirMenuLateral = [w](bool exibir) {
        w->pnMenu()->setVisible(exibir);
    };
    return c;
}

} // namespace zk

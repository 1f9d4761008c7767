// synccheck pending, upload and errors: the pending uploads of the open
// company and the error-log upload, as the manual synchronization runs them.
//   pending  prints "Tudo em ordem por aqui!" or "Pendências de
//            sincronização..." (the main window's upload status), and on
//            standard error one line per table waiting: "TABLE: COUNT".
//   upload   checks, then uploads what waits under the synchronization gate;
//            the pending tables before, and the status after, as above.
//   errors   uploads the error log when it holds rows not yet sent.
// Exit 0 complete (also when nothing waits), 3 when something did not go.
#include "commands.h"
#include "core/session/sessao.h"
#include "exitcodes.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

#include <functional>

namespace zk::synccheck {
namespace {

// The main window's upload status for the last check.
void imprimirStatus(Context& context)
{
    const auto pendencias = context.runtime.Sincronizador().PendenciasEnvio();
    for (const sync::TPendenciaEnvio& item : pendencias)
        context.err << item.table << ": " << item.count << '\n';
    context.err.flush();
    context.out << (pendencias.empty() ? QStringLiteral("Tudo em ordem por aqui!")
                                       : QStringLiteral("Pendências de sincronização..."))
                << '\n';
    context.out.flush();
}

} // namespace

int soPortao(Context& context, const std::function<sync::RunResult(sync::TSincronizador&)>& step)
{
    sync::TSincronizador& sincronizador = context.runtime.Sincronizador();
    const sync::SyncGate::Hold vez =
        sincronizador.IniciarSincronizacao(sync::TSincronizador::Chamada::Usuario);
    const sync::RunResult result =
        vez ? step(sincronizador)
            : sync::RunResult::incomplete(QStringLiteral("outra sincronização em andamento"));
    if (!result) {
        context.err << QStringLiteral("incompleto: ") << result.reason << '\n';
        context.err.flush();
    }
    return result ? kExitComplete : kExitIncomplete;
}

int runPending(Context& context)
{
    context.runtime.Sincronizador().VerificarPendenciasEnvio();
    imprimirStatus(context);
    return kExitComplete;
}

int runUpload(Context& context)
{
    return soPortao(context, [&context](sync::TSincronizador& sincronizador) {
        sincronizador.VerificarPendenciasEnvio();
        const QString empresa = context.runtime.Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk;
        const sync::RunResult result = sincronizador.EnviarTudo(empresa);
        imprimirStatus(context);
        return result;
    });
}

int runErrors(Context& context)
{
    return soPortao(context, [](sync::TSincronizador& sincronizador) {
        return sincronizador.VerificarPendenciasEnvioErros();
    });
}

} // namespace zk::synccheck

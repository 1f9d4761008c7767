// synccheck full, changes and after-update: the three download runs, under
// the synchronization gate, each company's marks printed on standard output
// as "ID<TAB>before<TAB>after" ("YYYY-MM-DD HH:MM:SS", "-" for none).
//   full          the first synchronization after sign-in: every company of
//                 the user (with --email and --password, signed in first)
//   changes       a timer tick's run for the open company: the pending check,
//                 the uploads when something waits, then the changed tables
//   after-update  the run after a program update: every company of every
//                 stored user, each signed in with its stored password
// Exit 0 complete, 3 when some company's run was not.
#include "commands.h"
#include "core/session/sessao.h"
#include "exitcodes.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

namespace zk::synccheck {
namespace {

QString textoMarca(const QDateTime& marca)
{
    return marca.isValid() ? marca.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-");
}

sync::RunResult comMarcas(Context& context, const sync::RunResult& result)
{
    for (const auto& m : context.runtime.Sincronizador().MarcasUltimaExecucao())
        context.out << m.empresa << '\t' << textoMarca(m.antes) << '\t' << textoMarca(m.depois) << '\n';
    context.out.flush();
    return result;
}

} // namespace

int runFull(Context& context)
{
    return soPortao(context,
                    [&context](sync::TSincronizador& s) { return comMarcas(context, s.ReceberTudo()); });
}

int runChanges(Context& context)
{
    return soPortao(context, [&context](sync::TSincronizador& s) {
        sync::RunResult result = sync::RunResult::done();
        s.VerificarPendenciasEnvio();
        if (!s.PendenciasEnvio().empty())
            result.add(s.EnviarTudo(context.runtime.Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk));
        result.add(s.BuscarAlteracoes(QString(), false));
        return comMarcas(context, result);
    });
}

int runAfterUpdate(Context& context)
{
    return soPortao(context, [&context](sync::TSincronizador& s) {
        return comMarcas(context, s.BuscarAlteracoesAtualizacao());
    });
}

} // namespace zk::synccheck

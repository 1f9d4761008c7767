// synccheck get NAME...: loads the open company's settings, then runs the
// named downloads in the order given, each since --since, else the company's
// last synchronization mark, else the zero moment. No mark moves. One line
// per download on standard error: "NAME: completo" or "NAME: incompleto: WHY".
#include "commands.h"
#include "core/base/datefmt.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "downloads.h"
#include "exitcodes.h"
#include "sync/runtime.h"

namespace zk::synccheck {
namespace {

// The open company's last synchronization mark; the zero moment without one.
QDateTime marcaDaEmpresa(sync::Runtime& runtime)
{
    const QString empresa = runtime.Sessao().ConfiguracaoEmpresa().DadosEmpresa().EmpresaIdpk;
    const QVariant stored =
        runtime.Dm().Conexao().scalar(QStringLiteral("select data_ultima_sincronizacao from config "
                                                     "where empresa_idpk = :empresa order by codigo limit 1"),
                                      {{":empresa", empresa.toLongLong()}});
    if (!stored.isValid() || stored.isNull())
        return DateFmt::zero();
    return DateFmt::parseLenient(stored.toString()).value_or(DateFmt::zero());
}

} // namespace

QString checkGet(const Arguments& args)
{
    if (args.names.isEmpty())
        return QStringLiteral("get precisa de pelo menos um nome.");
    for (const QString& name : args.names) {
        if (!findDownload(name))
            return QStringLiteral("Nome desconhecido: %1").arg(name);
    }
    return {};
}

int runGet(Context& context)
{
    sync::Runtime& runtime = context.runtime;
    runtime.Sessao().ConfiguracaoEmpresa().PreencherParametros();
    DownloadContext download{runtime.Sincronizacao(), context.args.since.value_or(marcaDaEmpresa(runtime)),
                             context.out};
    bool complete = true;
    for (const QString& name : context.args.names) {
        const sync::RunResult result = findDownload(name)->run(download);
        context.err << name
                    << (result ? QStringLiteral(": completo")
                               : QStringLiteral(": incompleto: ") + result.reason)
                    << '\n';
        context.err.flush();
        complete = complete && result.complete;
    }
    return complete ? kExitComplete : kExitIncomplete;
}

} // namespace zk::synccheck

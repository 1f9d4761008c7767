/*
 * Drives one synccheck run. It parses the words, finds and checks the command, checks the service
 * address, and then builds the console screen services, the secret store and the Runtime. It signs
 * in when credentials were given, opens the user and company the command needs, and runs the
 * command. Every failure after parsing is thrown and caught by the single handler in run, which
 * prints it and returns kExitError. Parse errors return early and also print the usage line.
 */
#include "run.h"

#include "autoprint/dmimpressaoautomatica.h"
#include "commands.h"
#include "consolescreenservices.h"
#include "core/base/serviceaddress.h"
#include "core/session/sessao.h"
#include "exitcodes.h"
#include "platform/keychainsecretstore.h"
#include "sync/runtime.h"

#include <stdexcept>

namespace zk::synccheck {
namespace {

// Thrown by the steps below: the message goes to standard error, exit 1.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void fail(const QString& message)
{
    throw Failure(message.toStdString());
}

// A service address the program would not use must not send the run to the
// production service instead.
void checkServiceAddress()
{
    // An unset or blank variable passes; the value is trimmed before the check.
    const QString url = qEnvironmentVariable("ZELKORIA_API_URL").trimmed();
    if (!url.isEmpty() && !enderecoServicoAceito(url))
        fail(QStringLiteral("ZELKORIA_API_URL recusado: \"%1\" (só https, ou http para esta máquina).")
                 .arg(url));
}

const Command& checkedCommand(const Arguments& args)
{
    const Command* command = findCommand(args.command);
    if (!command)
        fail(QStringLiteral("Comando desconhecido: %1").arg(args.command));
    // The command's own check runs before the Runtime exists, so unusable names open nothing.
    if (command->check) {
        const QString reason = command->check(args);
        if (!reason.isEmpty())
            fail(reason);
    }
    return *command;
}

void signIn(sync::Runtime& runtime, const Arguments& args)
{
    const sync::Runtime::ResultadoEntrada result = runtime.Entrar(args.email, args.password);
    if (!result)
        fail(result.mensagem);
}

void openUserAndCompany(sync::Runtime& runtime, const Arguments& args, Needs needs)
{
    // Passing --company forces loading the user even for Needs::Nothing: "login --company 5" signs
    // in, then opens company 5.
    const bool needsUser = needs != Needs::Nothing || !args.company.isEmpty();
    if (!needsUser)
        return;
    if (!runtime.CarregarUsuarioAberto())
        fail(QStringLiteral("Nenhum usuário conectado: entre com --email e --password."));
    QString empresa = args.company;
    if (empresa.isEmpty()) {
        // With Needs::User and no --company, the run stops once the user is loaded.
        if (needs != Needs::Company)
            return;
        empresa = runtime.Sessao().Usuario().DadosUsuario().EmpresaAbertaIdpk;
        // "0" counts as no open company, the same as an empty id.
        if (empresa.isEmpty() || empresa == QLatin1String("0"))
            fail(QStringLiteral("Nenhuma empresa aberta: escolha uma com --company."));
    }
    if (!runtime.UsuarioTemEmpresa(empresa))
        fail(QStringLiteral("O usuário não tem acesso à empresa %1.").arg(empresa));
    runtime.AbrirEmpresa(empresa);
}

} // namespace

int run(const QStringList& words, QTextStream& out, QTextStream& err)
{
    auto parsed = parseArguments(words);
    if (auto* reason = std::get_if<QString>(&parsed)) {
        err << "synccheck: " << *reason << '\n' << usage() << '\n';
        return kExitError;
    }
    const Arguments& args = std::get<Arguments>(parsed);
    try {
        const Command& command = checkedCommand(args);
        checkServiceAddress();
        ConsoleScreenServices screens(err);
        std::unique_ptr<ISecretStore> secrets = createSystemSecretStore(NotaFallback::Nenhuma);
        // The exit code stays kExitError unless the command returns its own code.
        int code = kExitError;
        {
            // The Runtime holds the secret store, and screens and secrets are declared before it.
            // They are therefore destroyed after it, and the Runtime is gone before the streams
            // are flushed.
            sync::Runtime runtime(*secrets);
            // The feeders' filters and the company's document search.
            runtime.adicionar(std::make_unique<autoprint::TDmImpressaoAutomatica>(runtime));
            if (args.hasCredentials())
                signIn(runtime, args);
            openUserAndCompany(runtime, args, command.needs);
            Context context{runtime, args, out, err};
            code = command.run(context);
        }
        out.flush();
        err.flush();
        return code;
    } catch (const std::exception& e) {
        out.flush();
        err << "synccheck: " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return kExitError;
    }
}

} // namespace zk::synccheck

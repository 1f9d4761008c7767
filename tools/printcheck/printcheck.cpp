/*
 * Runs the printcheck commands on the company open in the local data. parse turns all the words
 * into Args before run creates the secret store and the sync::Runtime and opens the company; run
 * then dispatches to print for a single queue row or to cycle for repeated automatic-printing
 * passes. Both build an autoprint::ExecutorImpressao over ambiente, which holds the shared
 * connection, parameters and cache. Each handled row is formatted by linha, and completo decides
 * whether a result counts as done. Anything thrown, through fail or from the libraries, reaches
 * run's catch and becomes kExitError; unfinished work yields kExitIncomplete.
 */
#include "printcheck.h"

#include "abertura.h"
#include "autoprint/cicloimpressao.h"
#include "autoprint/dmimpressaoautomatica.h"
#include "autoprint/executorimpressao.h"
#include "autoprint/modeloimpressao.h"
#include "autoprint/temporizadorimpressao.h"
#include "consolescreenservices.h"
#include "core/base/text.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "exitcodes.h"
#include "platform/keychainsecretstore.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <optional>
#include <stdexcept>

namespace zk::printcheck {
namespace {

using autoprint::ResultadoImpressao;
using Desfecho = ResultadoImpressao::Desfecho;
using synccheck::kExitComplete;
using synccheck::kExitError;
using synccheck::kExitIncomplete;

// Throws a plain runtime_error that run catches; nothing after a call to fail runs.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString usage()
{
    return QStringLiteral(
        "uso: printcheck cycle [--ticks N]\n"
        "     printcheck print LINHA --model venda|pedido|orcamento|bonificacao|volume|danfe "
        "[--pdf ARQUIVO]");
}

struct Args
{
    bool cycle = false;
    // Only cycle reads this; it stays 1 unless --ticks sets it.
    int ticks = 1;
    QString row;
    // Set only for print, through --model; parse rejects print without it.
    std::optional<autoprint::TModeloImpressao> model;
    // Absolute path of the preview file; empty means print on the printer instead of previewing.
    QString pdf;
};

// Options are accepted per command: --ticks only with cycle, --model and --pdf only with print;
// any other pairing fails as an unknown option. For print, the row number must be the second word,
// before any option.
Args parse(const QStringList& words)
{
    Args a;
    if (words.isEmpty() || (words[0] != QLatin1String("cycle") && words[0] != QLatin1String("print")))
        fail(usage());
    a.cycle = words[0] == QLatin1String("cycle");
    int i = 1;
    if (!a.cycle) {
        // "print --model venda" fails here, because "--model" is not a valid row number.
        if (words.size() < 2 || !ehIdpk(words[1]))
            fail(QStringLiteral("Informe o número da linha da fila.\n") + usage());
        a.row = words[1];
        i = 2;
    }
    for (; i < words.size(); ++i) {
        const QString& w = words[i];
        // Every option takes a value; a trailing option with no value fails before anything is
        // read past the end.
        if (i + 1 >= words.size())
            fail(QStringLiteral("Falta o valor de %1.").arg(w));
        const QString value = words[++i];
        if (a.cycle && w == QLatin1String("--ticks")) {
            bool ok = false;
            // toInt sets ok to false for text that is not a number; "0" or "-2" parse but fail the
            // check against 1.
            a.ticks = value.toInt(&ok);
            if (!ok || a.ticks < 1)
                fail(QStringLiteral("--ticks precisa de um número inteiro maior que zero."));
        } else if (!a.cycle && w == QLatin1String("--model")) {
            a.model = autoprint::modeloPorNome(value);
            if (!a.model)
                fail(QStringLiteral("Modelo desconhecido: %1\n").arg(value) + usage());
        } else if (!a.cycle && w == QLatin1String("--pdf")) {
            // Made absolute here, so the writability check below and the existence check in print
            // test the same path.
            a.pdf = QFileInfo(value).absoluteFilePath();
        } else {
            fail(QStringLiteral("Opção desconhecida: %1\n").arg(w) + usage());
        }
    }
    if (!a.cycle && !a.model)
        fail(QStringLiteral("Informe --model.\n") + usage());
    // Tests the folder the file will go into, not the file itself, so a PDF that does not exist
    // yet passes when its folder is writable.
    if (!a.pdf.isEmpty() && !QFileInfo(QFileInfo(a.pdf).absolutePath()).isWritable())
        fail(QStringLiteral("Não é possível escrever em %1.").arg(QFileInfo(a.pdf).absolutePath()));
    return a;
}

autoprint::AmbienteImpressao ambiente(sync::Runtime& runtime)
{
    // The connection, parameters and cache from the runtime that print and cycle both use.
    return {runtime.Dm().Conexao(), runtime.Sessao().Parametros(), runtime.Sessao().Cache()};
}

// Formats "IDPK TIPO NUMERO outcome": idpk 12, tipo "venda", numero "1001" and Impresso give "12
// venda 1001 impresso". Any other outcome gets "erro:" followed by the message with its newlines
// turned into spaces, so each row stays on one line.
QString linha(qint64 idpk, const QString& tipo, const QString& numero, const ResultadoImpressao& r)
{
    const QString inicio = QStringLiteral("%1 %2 %3 ").arg(idpk).arg(tipo, numero);
    switch (r.desfecho) {
    case Desfecho::Impresso:
        return inicio + QStringLiteral("impresso");
    case Desfecho::Visualizado:
        return inicio + QStringLiteral("visualizado");
    // Nada means the row was left pending, which completo counts as incomplete.
    case Desfecho::Nada:
        return inicio + QStringLiteral("pendente");
    default:
        return inicio + QStringLiteral("erro: ") +
               QString(r.mensagem).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
}

// Only a printed or a previewed result counts as done; pending and error outcomes make the exit
// kExitIncomplete.
bool completo(const ResultadoImpressao& r)
{
    return r.desfecho == Desfecho::Impresso || r.desfecho == Desfecho::Visualizado;
}

int print(sync::Runtime& runtime, const Args& a, QTextStream& out)
{
    autoprint::ExecutorImpressao executor(ambiente(runtime));
    const TDadosEmpresa dados = runtime.Sessao().ConfiguracaoEmpresa().DadosEmpresa();
    autoprint::PedidoImpressao p;
    p.idpk = a.row;
    p.modelo = *a.model;
    // A PDF path switches to preview mode, which writes the file instead of printing.
    p.visualizacao = !a.pdf.isEmpty();
    p.arquivoPdf = a.pdf;
    p.empresa = dados.EmpresaIdpk.toLongLong();
    // The documents folder is the configured XML path followed by only the digits of the company's
    // CNPJ.
    p.pastaDocumentos =
        runtime.Sessao().ConfiguracaoEmpresa().Configuracoes().UrlCaminhoXml + SomenteNumeros(dados.Cnpj);
    const ResultadoImpressao r = executor.ImprimirDocumento(p);
    // A preview reported as done must have produced the file; if it did not, this is an error with
    // exit 1, not a success.
    if (p.visualizacao && r.desfecho == Desfecho::Visualizado && !QFileInfo::exists(a.pdf))
        fail(QStringLiteral("Nada foi escrito em %1.").arg(a.pdf));
    // The row number printed is the one given on the command line, converted back to a number.
    out << linha(a.row.toLongLong(), r.tipoDocumento, r.numeroDocumento, r) << '\n';
    return completo(r) ? kExitComplete : kExitIncomplete;
}

// Waits as the timer does between two cycles, serving the event loop.
void aguardar(int ms)
{
    // A local event loop instead of a sleep, so queued events keep being delivered while waiting;
    // the single-shot timer quits the loop after ms.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int cycle(sync::Runtime& runtime, const Args& a, QTextStream& out, QTextStream& err)
{
    // The module is added to the runtime, which keeps it; modulo refers into it for the rest of
    // the function.
    auto& modulo = runtime.adicionar(std::make_unique<autoprint::TDmImpressaoAutomatica>(runtime));
    // As the program does once a company is open: the switch follows the
    // settings, and printing marks its start.
    modulo.AtivarDesativarBuscaDocumentos(true);
    // Read from the settings; an empty result means the ticks follow each other with no wait.
    const auto intervalo =
        autoprint::TDmImpressaoAutomatica::IntervaloBusca(runtime.Sessao().Parametros().GetValueByProperty(
            QStringLiteral("impressao_automatica.tempo_busca_documentos")));
    // The module's own timer is stopped after activation, so only this loop drives the cycles and
    // none run in between.
    modulo.pararTimer(); // the ticks are ours
    autoprint::ExecutorImpressao executor(ambiente(runtime));
    autoprint::EstadoDoModulo estado(modulo);
    autoprint::CicloImpressao ciclo(runtime.Sincronizador(), runtime.Sessao(), runtime.Dm().Conexao(),
                                    executor, estado);
    int code = kExitComplete;
    // Every tick except the first waits the interval first: --ticks 3 with an interval of 5000 ms
    // waits twice, about 10 s in all.
    for (int t = 0; t < a.ticks; ++t) {
        if (t > 0 && intervalo)
            aguardar(*intervalo);
        const autoprint::ResultadoCiclo r = ciclo.executar();
        // A cycle that did not run means the search is switched off; the command ends at once with
        // exit 3 and skips any remaining ticks.
        if (!r.executado) {
            err << "A busca de documentos está desativada: nenhum documento selecionado nas configurações.\n";
            return kExitIncomplete;
        }
        // Problems do not stop the loop: they lower the code to incomplete and later ticks still
        // run, and the code never goes back to complete.
        if (!r.sincronizacao.complete) {
            err << "Sincronização incompleta: " << r.sincronizacao.reason << '\n';
            code = kExitIncomplete;
        }
        for (const autoprint::LinhaTratada& l : r.linhas) {
            out << linha(l.idpk, l.tipo, l.numero, l.resultado) << '\n';
            if (!completo(l.resultado))
                code = kExitIncomplete;
        }
        // Rows the cycle skipped also make the run incomplete, even when every handled row
        // printed.
        if (ciclo.linhasIgnoradas() > 0)
            code = kExitIncomplete;
        // The rows handled before the pass stopped are already on out; the stop itself is reported
        // on err.
        if (!r.erro.isEmpty()) {
            err << "A passagem pela fila parou: " << r.erro << '\n';
            code = kExitIncomplete;
        }
        // Flushed after each tick, so the rows appear while later ticks are still waiting.
        out.flush();
    }
    return code;
}

} // namespace

// All arguments are checked before the service address, the secret store or the runtime, so a
// usage error never opens anything.
int run(const QStringList& words, QTextStream& out, QTextStream& err)
{
    try {
        const Args a = parse(words);
        synccheck::verificarEnderecoServico();
        synccheck::ConsoleScreenServices screens(err);
        std::unique_ptr<ISecretStore> secrets = createSystemSecretStore(NotaFallback::Nenhuma);
        int code = kExitError;
        {
            // Scoped, so the runtime and the module cycle added to it are gone before the streams
            // are flushed.
            sync::Runtime runtime(*secrets);
            // The company id is not kept here: print reads the company from the session's
            // configuration.
            synccheck::abrirEmpresaAberta(runtime);
            code = a.cycle ? cycle(runtime, a, out, err) : print(runtime, a, out);
        }
        out.flush();
        err.flush();
        return code;
    } catch (const std::exception& e) {
        // What was written so far is flushed first, so it comes before the error line.
        out.flush();
        err << "printcheck: " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return kExitError;
    }
}

} // namespace zk::printcheck

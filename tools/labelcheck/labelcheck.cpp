/*
 * Runs the two labelcheck commands against the company open in the local data. run checks the
 * words and parses the print options with parsePrint before anything is opened, then builds a
 * sync::Runtime, opens the company and hands it to add or print. Every argument or lookup problem
 * goes through fail, which throws Failure, and run's single catch turns any std::exception into a
 * line on err with exit code kExitError. add and print each write one result line to out and
 * return kExitDone or kExitNothingDone.
 */
#include "labelcheck.h"

#include "abertura.h"
#include "consolescreenservices.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "labels/buscalistaetiquetas.h"
#include "labels/impressaoetiquetas.h"
#include "labels/insereproduto.h"
#include "labels/modeloetiqueta.h"
#include "platform/impressoras.h"
#include "platform/keychainsecretstore.h"
#include "report/report.h"
#include "sync/runtime.h"

#include <optional>
#include <stdexcept>

namespace zk::labelcheck {
namespace {

// An error of the run: its message goes to standard error, exit 1.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Never returns: the throw unwinds to the catch in run, so nothing after a call to fail executes.
[[noreturn]] void fail(const QString& message)
{
    throw Failure(message.toStdString());
}

// Becomes the failure message when the command word is missing or unknown, or when add is given
// other than one argument.
QString usage()
{
    return QStringLiteral("uso: labelcheck add TEXTO\n"
                          "     labelcheck print --model REE_IDPK [--discount P | --increase P] "
                          "[--installments N] (--printer NOME | --pdf ARQUIVO)");
}

struct PrintArgs
{
    QString model;
    // An empty optional means the option was not given; parsePrint rejects having both.
    std::optional<QString> discount, increase;
    // Left empty when --installments is absent, and passed to ObterParcelas as it is.
    QString installments;
    // After parsePrint succeeds, exactly one of these two is set.
    std::optional<QString> printer, pdf;
};

// Reads the words after "print" as option and value pairs. Every option takes a value, and a
// repeated option keeps its last value.
PrintArgs parsePrint(const QStringList& words)
{
    PrintArgs a;
    for (int i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        // Checked before the value is read: for the single word "--model", i + 1 equals the size,
        // so it fails instead of reading past the end.
        if (i + 1 >= words.size())
            fail(QStringLiteral("Falta o valor de %1.").arg(w));
        // Moves i onto the value, so the loop's ++i lands on the next option; a value that itself
        // begins with "--" is still taken as a value.
        const QString value = words[++i];
        if (w == QLatin1String("--model"))
            a.model = value;
        else if (w == QLatin1String("--discount"))
            a.discount = value;
        else if (w == QLatin1String("--increase"))
            a.increase = value;
        else if (w == QLatin1String("--installments"))
            a.installments = value;
        else if (w == QLatin1String("--printer"))
            a.printer = value;
        else if (w == QLatin1String("--pdf"))
            a.pdf = value;
        else
            fail(QStringLiteral("Opção desconhecida: %1").arg(w));
    }
    // Also covers --model never given, since model then stays empty; ehIdpk decides which texts
    // count as model numbers.
    if (!ehIdpk(a.model))
        fail(QStringLiteral("Informe --model com o número do modelo."));
    if (a.discount && a.increase)
        fail(QStringLiteral("Use --discount ou --increase, não os dois."));
    // True both when both are given and when neither is: "--printer X --pdf Y" and no output
    // option at all both fail.
    if (a.printer.has_value() == a.pdf.has_value())
        fail(QStringLiteral("Informe --printer ou --pdf (um dos dois)."));
    // Only a blank name is caught here; whether the printer exists is checked later in print
    // against the installed printers.
    if (a.printer && a.printer->trimmed().isEmpty())
        fail(QStringLiteral("Nome de impressora vazio."));
    return a;
}

// Maps the lookup to three outcomes: no match prints "none" (exit 3); several matches print the
// text and quantity the search would open with (exit 0, nothing inserted); a single match is
// inserted.
int add(sync::Runtime& runtime, qint64 empresa, const QString& text, QTextStream& out, QTextStream& err)
{
    Database& db = runtime.Dm().Conexao();
    const labels::ResultadoBusca r = labels::BuscarProdutos(db, empresa, text);
    if (r.linhas.empty()) {
        out << "none\n";
        return kExitNothingDone;
    }
    if (r.linhas.size() > 1) {
        out << "search " << r.busca.texto << ' ' << r.busca.quantidade << '\n';
        return kExitDone;
    }
    // The single match's product id goes in as text, together with its package and the quantity
    // the lookup read from the text.
    const labels::ItemInserido item = labels::InsereProduto(
        db, empresa, r.busca.quantidade, QString::number(r.linhas.front().produto), r.linhas.front().pacote);
    // A refused insert counts as nothing done, not as an error: the message the screen would show
    // goes to err, with exit 3.
    if (!item.inserido) {
        err << labels::mensagemErroInsercao(item) << '\n';
        return kExitNothingDone;
    }
    // A warning does not undo the insert: it goes to err and the exit stays kExitDone.
    if (!item.aviso.isEmpty())
        err << item.aviso << '\n';
    out << "added " << item.idpk << '\n';
    return kExitDone;
}

// Replaces the report's contents only when the model has a custom path or a URL; otherwise the
// built-in default label that print loaded stays.
void loadTemplate(sync::Runtime& runtime, qint64 empresa, const QString& model, report::Report& report)
{
    // The model is looked up within empresa, so the number of another company's model fails as not
    // found.
    const auto modelo = labels::lerModeloEtiqueta(runtime.Dm().Conexao(), empresa, model.toLongLong());
    if (!modelo)
        fail(QStringLiteral("Modelo de etiqueta %1 não encontrado nesta empresa.").arg(model));
    if (modelo->caminhoPersonalizado.isEmpty() && modelo->caminhoUrl.isEmpty())
        return; // the report keeps the default label
    // Resolved through the session's cache; an empty path means the file could not be obtained.
    const QString path = labels::caminhoDoModelo(runtime.Sessao().Cache(), *modelo);
    if (path.isEmpty())
        fail(QStringLiteral("Não foi possível obter o arquivo do modelo %1.").arg(model));
    // Any std::exception from the load becomes a fail naming the model, so it ends as exit 1 with
    // that text.
    try {
        report.loadFromFile(path);
    } catch (const std::exception& e) {
        fail(QStringLiteral("Modelo %1 inválido: %2").arg(model, QString::fromUtf8(e.what())));
    }
}

// The order matters: the printer is checked before any database work, the default label is loaded
// before loadTemplate may replace it, and PrepararImpressao must succeed before exporting or
// printing.
int print(sync::Runtime& runtime, qint64 empresa, const PrintArgs& a, QTextStream& out, QTextStream& err)
{
    if (a.printer && !platform::ListarImpressoras().contains(*a.printer))
        fail(QStringLiteral("Impressora desconhecida: %1").arg(*a.printer));
    report::Report report;
    report.loadBuiltIn(report::BuiltInTemplate::DefaultLabel);
    loadTemplate(runtime, empresa, a.model, report);
    labels::ImpressaoEtiquetas impressao(runtime.Dm().Conexao(), empresa, report);
    labels::CondicoesPagamento c;
    // With --increase the type is the term increase; otherwise, including when no percentage is
    // given at all, it is the cash discount.
    c.tipo = a.increase ? labels::TipoDescAcresc::AcrescimoPrazo : labels::TipoDescAcresc::DescontoVista;
    // Picks the increase, then the discount, then an empty text: "--discount 10" passes "10", and
    // neither option passes "".
    c.percentual = labels::ObterPercentual(a.increase.value_or(a.discount.value_or(QString())));
    c.parcelas = labels::ObterParcelas(a.installments);
    // False means the list has nothing to print; this is reported with the screen's empty-list
    // message as exit 3.
    if (!impressao.PrepararImpressao(c)) {
        err << labels::ImpressaoEtiquetas::mensagemListaVazia() << '\n';
        return kExitNothingDone;
    }
    int pages = 0;
    try {
        // parsePrint guarantees that exactly one of pdf and printer is set, so the dereference
        // always matches the chosen branch.
        pages = a.pdf ? impressao.exportarPdf(*a.pdf) : impressao.imprimir(*a.printer);
    } catch (const std::exception& e) {
        fail(QStringLiteral("Erro ao imprimir! %1").arg(QString::fromUtf8(e.what())));
    }
    // Both counts are read from impressao after printing; pages is whatever the export or the
    // printer call returned.
    out << "printed " << impressao.contagem().produtos << " products " << impressao.contagem().etiquetas
        << " labels " << pages << " pages\n";
    return kExitDone;
}

} // namespace

// Everything is parsed before anything is opened, so usage errors exit 1 without touching the
// secret store or the database.
int run(const QStringList& words, QTextStream& out, QTextStream& err)
{
    try {
        if (words.isEmpty() || (words[0] != QLatin1String("add") && words[0] != QLatin1String("print")))
            fail(usage());
        const bool isAdd = words[0] == QLatin1String("add");
        // add takes exactly one text: "add a b" fails, so text made of several words must be
        // passed as a single argument.
        if (isAdd && words.size() != 2)
            fail(usage());
        std::optional<PrintArgs> printArgs;
        if (!isAdd)
            printArgs = parsePrint(words.mid(1));
        // Runs before the runtime is created; if it throws, the catch below ends the run with exit
        // 1.
        synccheck::verificarEnderecoServico();
        // Lives for the whole command, so messages the screens would show are written to err.
        synccheck::ConsoleScreenServices screens(err);
        std::unique_ptr<ISecretStore> secrets = createSystemSecretStore(NotaFallback::Nenhuma);
        int code = kExitError;
        {
            // Scoped, so the runtime is destroyed before the streams are flushed and the code is
            // returned.
            sync::Runtime runtime(*secrets);
            // If this throws because there is no user or company, the run ends with exit 1.
            const qint64 empresa = synccheck::abrirEmpresaAberta(runtime);
            code = isAdd ? add(runtime, empresa, words[1], out, err)
                         : print(runtime, empresa, *printArgs, out, err);
        }
        out.flush();
        err.flush();
        return code;
    } catch (const std::exception& e) {
        // Output already written is flushed first, so it comes before the error line.
        out.flush();
        err << "labelcheck: " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return kExitError;
    }
}

} // namespace zk::labelcheck

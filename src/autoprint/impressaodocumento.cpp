/*
 * Runs one print or preview of a fila_impressao row on the executor's thread. ImprimirDocumento
 * reads the row and parses its JSON data. An invoice (miNfeRetrato) is drawn from its XML file by
 * DanfeLayout; any other kind fills the print tables and loads the kind's report template. Both
 * paths build a Saida of three callbacks, and entregar uses one of them to export, prepare or
 * print. falhar and gravarSucesso write the row's outcome and tell the aoGravar_ listener, and the
 * free functions find template rows, charges and documents-folder files, downloading files missing
 * on disk.
 */
#include "autoprint/impressaodocumento.h"

#include "core/base/clock.h"
#include "core/base/download.h"
#include "core/base/errorsink.h"
#include "core/base/paths.h"
#include "core/base/screenservices.h"
#include "core/base/text.h"
#include "core/session/cachearquivos.h"
#include "core/session/idpk.h"
#include "core/session/parametros.h"
#include "core/store/query.h"
#include "core/store/storeddates.h"
#include "report/danfe/danfelayout.h"
#include "report/danfe/nfereader.h"
#include "report/output.h"
#include "report/report.h"

#include <QFileInfo>
#include <stdexcept>

namespace zk::autoprint {
namespace {

using Desfecho = ResultadoImpressao::Desfecho;

// A service record larger than this is refused rather than parsed: a sale
// of any real size is far below it.
constexpr int kMaxDadosDocumento = 4 * 1024 * 1024;

// kSemArquivo is the error toast when the kind has no usable template path; kSemXml is the
// invoice's failure reason when no XML could be read.
const QString kSemArquivo = QStringLiteral("Não foi encontrado o arquivo de impressão!");
const QString kSemXml = QStringLiteral("XML da nota fiscal não encontrado");

// Shows a toast at the top centre for the given seconds and returns an Aviso outcome; nothing is
// written to the row, so it stays as it was.
ResultadoImpressao aviso(const QString& mensagem, const QString& tipo = QStringLiteral("aviso"),
                         int segundos = 3)
{
    screenServices().ExibirMensagemAviso(mensagem, tipo, QStringLiteral("TopCentro"), segundos);
    ResultadoImpressao r;
    r.desfecho = Desfecho::Aviso;
    r.mensagem = mensagem;
    return r;
}

// The exception's what() text is read as UTF-8 so accented messages keep their letters.
QString mensagemDe(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The toast when the kind's printer setting is blank: A4 sheets for the DANFE, labels for volume
// labels, a generic text for every other kind.
QString avisoSemImpressora(TModeloImpressao modelo)
{
    switch (modelo) {
    case TModeloImpressao::miNfeRetrato:
        return QStringLiteral("É necessário configurar uma impressora para impressão de folhas A4!");
    case TModeloImpressao::miNfeEtiquetaVolume:
        return QStringLiteral("É necessário configurar uma impressora para impressão de etiquetas!");
    default:
        return QStringLiteral("É necessário configurar uma impressora para impressão!");
    }
}

} // namespace

// The queue row's columns a job needs after the query is closed; idpk keeps the request's key as
// text, as the writes and the listener take it.
struct ImpressaoDocumento::Linha
{
    QString idpk;
    QString docTipo, docNumero, docStatus;
    QString origemId, origem;
};

// printIfEmpty is turned off once here and never turned back on, so an empty report is not
// printed; the tables are registered with this one report_, which later loads replace the template
// of.
ImpressaoDocumento::ImpressaoDocumento(AmbienteImpressao ambiente)
    : amb_(ambiente), tabelas_(TabelasImpressao::criar()), report_(std::make_unique<report::Report>())
{
    report_->loadBuiltIn(report::BuiltInTemplate::VolumeLabel);
    report_->setPrintIfEmpty(false);
    tabelas_->registrar(*report_);
}

ImpressaoDocumento::~ImpressaoDocumento() = default;

ResultadoImpressao ImpressaoDocumento::ImprimirDocumento(const PedidoImpressao& pedido)
{
    // No model means nothing to do: a default Nada outcome, with no table filled and no query run.
    if (pedido.modelo == TModeloImpressao::miNenhum)
        return {};
    // Company data is filled on every job, even one that then stops for an empty key.
    tabelas_->PreencherEmpresa(amb_.db, pedido.empresa);
    if (pedido.idpk.trimmed().isEmpty())
        return aviso(QStringLiteral("Não foi possivel encontrar um documento para impressão!"));

    Query fila(amb_.db, QStringLiteral("select * from fila_impressao where idpk = :i"));
    // A key that is not a valid idpk is bound as null; "idpk = null" matches no row, so the job
    // ends with the "not found" toast.
    fila.setParam(QStringLiteral(":i"),
                  ehIdpk(pedido.idpk) ? QVariant(pedido.idpk.toLongLong()) : QVariant());
    fila.open();
    if (fila.recordCount() == 0)
        return aviso(QStringLiteral("Documento não encontrado!"));
    fila.first();
    Linha linha;
    linha.idpk = pedido.idpk;
    linha.docTipo = fila.value(QStringLiteral("doc_tipo")).toString();
    linha.docNumero = fila.value(QStringLiteral("doc_numero")).toString();
    linha.docStatus = fila.value(QStringLiteral("doc_status")).toString();
    linha.origemId = fila.value(QStringLiteral("doc_origem_id")).toString();
    linha.origem = fila.value(QStringLiteral("doc_origem")).toString();
    // The data text is copied out before the query is closed.
    const QString dados = fila.value(QStringLiteral("doc_dados")).toString();
    fila.close();

    std::optional<Json> documento;
    // Text over 4 MiB is never parsed: 5,000,000 characters exceeds 4,194,304, documento stays
    // empty and the row fails as unreadable (state 2, or only a toast for a preview).
    if (dados.size() <= kMaxDadosDocumento)
        documento = tryParseJson(dados);
    if (!documento || !documento->is_object()) {
        return falhar(pedido, linha, QStringLiteral("Dados do documento ilegíveis."));
    }

    ResultadoImpressao r;
    // The DANFE reads the JSON directly; volume labels fill the invoice's volumes, and every other
    // kind fills a sale with its items and payment methods, using the row's status.
    if (pedido.modelo == TModeloImpressao::miNfeRetrato) {
        r = imprimirDanfe(pedido, linha, *documento);
    } else {
        if (pedido.modelo == TModeloImpressao::miNfeEtiquetaVolume) {
            tabelas_->PreencherNotaFiscalVolumes(*documento);
        } else {
            tabelas_->PreencherVenda(amb_.db, *documento, linha.docStatus);
            tabelas_->PreencherVendaItens(*documento);
            tabelas_->PreencherVendaFormasPagamento(*documento);
        }
        // The parsed data is released once the tables hold it, before the template is loaded and
        // the report runs.
        documento.reset();
        r = imprimirRelatorio(pedido, linha);
    }
    // Type and number are set on every outcome, Aviso and Falhou included, so the caller can name
    // the document in any message.
    r.tipoDocumento = linha.docTipo;
    r.numeroDocumento = linha.docNumero;
    return r;
}

ResultadoImpressao ImpressaoDocumento::imprimirRelatorio(const PedidoImpressao& pedido, const Linha& linha)
{
    // The custom copy's path wins; else the service file's URL is resolved through the cache. No
    // template row, or both paths empty, gives an error toast and the row is left as it was.
    const auto modelo = modeloDoTipo(amb_.db, pedido.empresa, tipoRelatorio(pedido.modelo));
    QString caminho;
    if (modelo && !modelo->caminhoPersonalizado.isEmpty())
        caminho = modelo->caminhoPersonalizado;
    else if (modelo && !modelo->caminhoUrl.isEmpty())
        caminho = amb_.cache.PegarCaminhoRelatorio(modelo->caminhoUrl, NomeArquivoDaUrl(modelo->caminhoUrl));
    if (caminho.isEmpty())
        return aviso(kSemArquivo, QStringLiteral("erro"));

    // Each job starts from the built-in template, so nothing of the last
    // document's template survives a file that fails to load.
    report_->loadBuiltIn(report::BuiltInTemplate::VolumeLabel);
    try {
        report_->loadFromFile(caminho);
    } catch (const std::exception& e) {
        // A template that fails to load is a print failure of the row, not a toast, so its reason
        // is written.
        return falhar(pedido, linha, QStringLiteral("Modelo de impressão inválido: ") + mensagemDe(e));
    }
    // The print job is titled "type number", as in the invoice path.
    report_->setJobTitle(linha.docTipo + QLatin1Char(' ') + linha.docNumero);

    // Every callback captures this and acts on report_; entregar calls only one of them per job.
    Saida saida;
    saida.exportar = [this](const QString& arquivo) {
        report_->exportPdf(arquivo);
    };
    saida.preparar = [this] {
        return report_->prepare();
    };
    saida.imprimir = [this](const QString& impressora) {
        report_->print(impressora);
    };
    return entregar(pedido, linha, saida);
}

ResultadoImpressao ImpressaoDocumento::imprimirDanfe(const PedidoImpressao& pedido, const Linha& linha,
                                                     const Json& nota)
{
    // A fresh reader per job: an invoice whose XML cannot be had never
    // prints as the one before it.
    std::optional<report::NfeDocument> nfe;
    // A file the reader refuses (a denied invoice...) fails the row with why.
    QString semNota = kSemXml;
    // The XML needs a URL and a parseable emission date; its file lives under folder/YYYYMM/NFCe
    // and is downloaded when absent.
    const QString url = ObterValorJsonTexto(nota, "nof_nfe_xml");
    if (!url.isEmpty()) {
        const auto emissao = parseDateTimeText(ObterValorJsonTexto(nota, "nof_data_emissao"));
        const QString caminho = emissao ? caminhoArquivoDocumento(pedido.pastaDocumentos, emissao->date(),
                                                                  QStringLiteral("NFCe"), url)
                                        : QString();
        if (!caminho.isEmpty()) {
            if (!QFileInfo::exists(caminho))
                BaixarArquivo(url, QFileInfo(caminho).fileName(), QFileInfo(caminho).absolutePath());
            // Checked again because the download may leave no file; then the reader is not run and
            // semNota stays kSemXml.
            if (QFileInfo::exists(caminho)) {
                try {
                    nfe = report::readNfeFile(caminho);
                } catch (const std::exception& e) {
                    // The reader's message becomes the row's failure reason; it is also shown for
                    // 5 seconds and logged.
                    semNota = mensagemDe(e);
                    screenServices().ExibirMensagemAviso(
                        QStringLiteral("Não foi possível carregar o xml da nota fiscal!\r\n") + mensagemDe(e),
                        QStringLiteral("erro"), QStringLiteral("TopCentro"), 5);
                    RegistrarExcecao(mensagemDe(e), QStringLiteral("CarregarNotaFiscalDanfeA4/CarregarXml"),
                                     QStringLiteral("DmImpressaoAutomatica"));
                }
            }
        }
    }

    QStringList pdfs;
    // Charge PDFs are listed when the request asks or the parameter is "S"; listing downloads
    // them, for a preview as well as a print.
    if (pedido.imprimirFatura ||
        amb_.parametros.GetValueByProperty(
            QStringLiteral("impressao_automatica.nota_fiscal.imprimir_fatura")) == QLatin1String("S"))
        pdfs = ListarPdfsFatura(amb_.db, pedido.pastaDocumentos, linha.origemId, linha.origem);

    // The invoice page is drawn by our own layout, so its template is no
    // condition of printing: an invoice prints whether the service has the
    // template or not. When it has one, the file is still fetched, as
    // customers expect it to be there.
    const auto modelo = modeloDoTipo(amb_.db, pedido.empresa, tipoRelatorio(pedido.modelo));
    // The template file is fetched only when there is no custom copy and there is a URL; the path
    // returned is not used.
    if (modelo && modelo->caminhoPersonalizado.isEmpty() && !modelo->caminhoUrl.isEmpty())
        amb_.cache.PegarCaminhoRelatorio(modelo->caminhoUrl, NomeArquivoDaUrl(modelo->caminhoUrl));

    // No invoice read fails the row with semNota: kSemXml when no URL, date, path or file exists,
    // else the reader's message.
    if (!nfe)
        return falhar(pedido, linha, semNota);
    // danfe and linha are captured by reference below; the Saida is used only inside entregar,
    // which returns before this function does.
    const report::DanfeLayout danfe(std::move(*nfe));

    Saida saida;
    saida.pdfsFatura = pdfs;
    saida.exportar = [&danfe](const QString& arquivo) {
        report::writePdf(danfe.pages(), arquivo);
    };
    saida.preparar = [&danfe, &linha] {
        report::PreparedReport paginas = danfe.prepare();
        paginas.title = linha.docTipo + QLatin1Char(' ') + linha.docNumero;
        return paginas;
    };
    // Invoice pages go first, then the charge PDFs on the same printer within limitesFatura_; an
    // exception from either reaches entregar's catch and fails the row.
    saida.imprimir = [&](const QString& impressora) {
        report::PageStream paginas = danfe.pages();
        paginas.title = linha.docTipo + QLatin1Char(' ') + linha.docNumero;
        report::printPages(paginas, impressora);
        ImprimirPdfsFatura(pdfs, impressora, limitesFatura_);
    };
    return entregar(pedido, linha, saida);
}

ResultadoImpressao ImpressaoDocumento::entregar(const PedidoImpressao& pedido, const Linha& linha,
                                                const Saida& saida)
{
    // A preview needs no printer and writes no state: a file when arquivoPdf is set, else prepared
    // pages handed back.
    if (pedido.visualizacao) {
        ResultadoImpressao r;
        r.desfecho = Desfecho::Visualizado;
        r.pdfsFatura = saida.pdfsFatura;
        try {
            if (!pedido.arquivoPdf.isEmpty())
                saida.exportar(pedido.arquivoPdf);
            else
                r.paginas = std::make_shared<report::PreparedReport>(saida.preparar());
        } catch (const std::exception& e) {
            return falhar(pedido, linha, mensagemDe(e));
        }
        if (r.paginas) {
            // The preview's print captures its own copies (the pages, the setting read now, the
            // warning text), so the main thread can print later without this object; a blank
            // setting throws the warning.
            r.imprimir = [paginas = r.paginas,
                          configurada = amb_.parametros.GetValueByProperty(chaveImpressora(pedido.modelo)),
                          semImpressora = avisoSemImpressora(pedido.modelo)] {
                if (configurada.trimmed().isEmpty())
                    throw std::runtime_error(semImpressora.toStdString());
                report::printReport(*paginas, report::installedPrinterName(configurada));
            };
        }
        return r;
    }

    // A blank printer setting stops with a toast and the row unchanged; resolving the name happens
    // inside the try, so an unknown printer fails the row with state 2.
    const QString configurada = amb_.parametros.GetValueByProperty(chaveImpressora(pedido.modelo));
    if (configurada.trimmed().isEmpty())
        return aviso(avisoSemImpressora(pedido.modelo));
    try {
        saida.imprimir(report::installedPrinterName(configurada));
    } catch (const std::exception& e) {
        return falhar(pedido, linha, mensagemDe(e));
    }
    // State 3 is written only after imprimir returns without throwing.
    gravarSucesso(linha.idpk);
    ResultadoImpressao r;
    r.desfecho = Desfecho::Impresso;
    return r;
}

ResultadoImpressao ImpressaoDocumento::falhar(const PedidoImpressao& pedido, const Linha& linha,
                                              const QString& motivo)
{
    // A preview prints nothing, so its failure is no print state of the
    // row: it is only shown.
    if (pedido.visualizacao)
        return aviso(motivo, QStringLiteral("erro"), 4);
    // A print failure returns Falhou with its reason, and the reason is also written into the row.
    ResultadoImpressao r;
    r.mensagem = motivo;
    r.desfecho = Desfecho::Falhou;
    gravarFalha(linha.idpk, motivo);
    return r;
}

void ImpressaoDocumento::gravarSucesso(const QString& idpk)
{
    // State 3 and the current time are written; the listener is called after the update, on this
    // same thread.
    amb_.db.execute(
        QStringLiteral("update fila_impressao set imp_status = 3, imp_data_hora = :t where idpk = :i"),
        {{QStringLiteral(":t"), storedDateTimeText(Clock::now())},
         {QStringLiteral(":i"), idpk.toLongLong()}});
    if (aoGravar_)
        aoGravar_(idpk.toLongLong());
}

void ImpressaoDocumento::gravarFalha(const QString& idpk, const QString& mensagem)
{
    // State 2 and the reason are written; imp_data_hora is left as it was.
    amb_.db.execute(QStringLiteral("update fila_impressao set imp_status = 2, imp_erro = :m where idpk = :i"),
                    {{QStringLiteral(":m"), mensagem}, {QStringLiteral(":i"), idpk.toLongLong()}});
    if (aoGravar_)
        aoGravar_(idpk.toLongLong());
}

std::optional<ModeloRelatorio> modeloDoTipo(Database& db, qint64 empresa, const QString& tipo)
{
    // Rows with company 0 or null are global. ree_editavel desc puts 'S' before 'N', then the
    // highest idpk: a global non-editable row 10 and a company editable row 7 give row 7.
    Query q(db,
            QStringLiteral("select ree_idpk, ree_caminho_url, caminho_relatorio_personalizado "
                           "from relatorio_empresa where ree_tipo = :t "
                           "and coalesce(ree_empresa_idpk, 0) in (0, :e) and coalesce(excluido, 'N') <> 'S' "
                           "order by ree_editavel desc, ree_idpk desc limit 1"));
    q.setParams({{QStringLiteral(":t"), tipo}, {QStringLiteral(":e"), empresa}});
    q.open();
    if (q.recordCount() == 0)
        return std::nullopt;
    q.first();
    ModeloRelatorio m;
    m.idpk = q.value(0).toLongLong();
    m.caminhoUrl = q.value(1).toString();
    m.caminhoPersonalizado = q.value(2).toString();
    return m;
}

bool ConsultaExisteFatura(Database& db, const QString& origemId, const QString& origem)
{
    const Params p{{QStringLiteral(":i"), origemId}, {QStringLiteral(":o"), origem}};
    // Boletos are counted first; the PIX table is queried only when no boleto exists.
    if (db.scalar(QStringLiteral("select count(*) from financeiro_movimento_boleto where fmb_origem_id = :i "
                                 "and fmb_origem = :o"),
                  p)
            .toInt() > 0)
        return true;
    return db.scalar(QStringLiteral("select count(*) from financeiro_movimento_pix where fmp_origem_id = :i "
                                    "and fmp_origem = :o"),
                     p)
               .toInt() > 0;
}

bool ExisteImpressaoPersonalizada(Database& db, qint64 empresa, const QString& tipo)
{
    // Only the company's own rows count here; global rows (company null or 0) do not.
    return db.scalar(
                 QStringLiteral("select count(*) from relatorio_empresa where ree_empresa_idpk = :e and "
                                "ree_tipo = :t and ree_editavel = 'S' and coalesce(excluido, 'N') <> 'S'"),
                 {{QStringLiteral(":e"), empresa}, {QStringLiteral(":t"), tipo}})
               .toInt() > 0;
}

QString caminhoArquivoDocumento(const QString& pastaDocumentos, const QDate& data, const QString& subpasta,
                                const QString& url)
{
    // An empty folder or an invalid date gives an empty path, which callers treat as "no file".
    if (pastaDocumentos.isEmpty() || !data.isValid())
        return {};
    // Year padded to 4 digits and month to 2: year 987, month 3 gives "098703".
    const QString pasta = pastaDocumentos + QLatin1Char('/') +
                          QStringLiteral("%1%2")
                              .arg(data.year(), 4, 10, QLatin1Char('0'))
                              .arg(data.month(), 2, 10, QLatin1Char('0')) +
                          QLatin1Char('/') + subpasta;
    // The file name comes from the URL; safeChildPath keeps it inside the folder.
    return Paths::safeChildPath(pasta, NomeArquivoDaUrl(url));
}

QStringList ListarPdfsFatura(Database& db, const QString& pastaDocumentos, const QString& origemId,
                             const QString& origem)
{
    QStringList pdfs;
    // Sources in order, boletos then PIX charges, each with the subfolder its files go in.
    const struct
    {
        const char* sql;
        const char* subpasta;
    } fontes[] = {
        {"select fmb_link_url, fmb_data from financeiro_movimento_boleto where fmb_origem_id = :i and "
         "fmb_origem = :o",
         "boleto"},
        {"select fmp_link_url, fmp_data from financeiro_movimento_pix where fmp_origem_id = :i and "
         "fmp_origem = :o",
         "pixcobranca"},
    };
    for (const auto& f : fontes) {
        Query q(db, QString::fromLatin1(f.sql));
        q.setParams({{QStringLiteral(":i"), origemId}, {QStringLiteral(":o"), origem}});
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString url = q.value(0).toString();
            const auto data = parseDateTimeText(q.value(1).toString());
            // A charge with no URL or an unreadable date is skipped, not failed.
            if (url.isEmpty() || !data)
                continue;
            // A charge is a file from outside: it must keep the ".pdf" name
            // the viewer and the printer expect.
            const QString caminho =
                caminhoArquivoDocumento(pastaDocumentos, data->date(), QString::fromLatin1(f.subpasta), url);
            // An empty path or a name not ending in ".pdf" (any case) is skipped without download.
            if (caminho.isEmpty() || !caminho.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                continue;
            if (!QFileInfo::exists(caminho))
                BaixarArquivo(url, QFileInfo(caminho).fileName(), QFileInfo(caminho).absolutePath());
            // A download that leaves no file drops that charge; the others are still returned.
            if (QFileInfo::exists(caminho))
                pdfs << caminho;
        }
    }
    return pdfs;
}

} // namespace zk::autoprint

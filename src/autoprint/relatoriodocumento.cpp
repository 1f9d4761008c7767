/*
 * Builds the template editor's report for a document kind and shows the outcome of a preview job.
 * The report's tables are filled from the company's newest queue row whose doc_tipo is the model's
 * kind, as tipoDocumento maps it. Without a usable row, placeholder values fill the tables
 * instead. The preview hands the charge PDFs to the system viewer first, then opens the preview
 * dialog on the rendered pages.
 */
#include "autoprint/relatoriodocumento.h"

#include "core/base/screenservices.h"
#include "core/store/query.h"
#include "report/report.h"
#include "report/screens/previewdialog.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace zk::autoprint {
namespace {

// The queue's doc_tipo of a model; empty for none.
QString tipoDocumento(TModeloImpressao modelo)
{
    // Both NF-e models share one queue kind, and miNenhum falls through to the empty result.
    switch (modelo) {
    case TModeloImpressao::miVenda:
        return QStringLiteral("venda");
    case TModeloImpressao::miPedido:
        return QStringLiteral("pedido");
    case TModeloImpressao::miOrcamento:
        return QStringLiteral("orçamento");
    case TModeloImpressao::miBonificacao:
        return QStringLiteral("bonificação");
    case TModeloImpressao::miNfeRetrato:
    case TModeloImpressao::miNfeEtiquetaVolume:
        return QStringLiteral("nota fiscal");
    case TModeloImpressao::miNenhum:
        break;
    }
    return {};
}

bool ehPdf(const QString& path)
{
    QFile f(path);
    // Only the first five bytes are compared with the PDF signature, so a file that cannot be
    // opened or is shorter counts as not a PDF.
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

} // namespace

std::unique_ptr<report::Report> novoRelatorioDocumento(Database& db, qint64 empresa, TModeloImpressao modelo)
{
    auto report = std::make_unique<report::Report>();
    report->loadBuiltIn(report::BuiltInTemplate::VolumeLabel);
    // The tables are shared-owned, and each data source registered on the report holds them. They
    // therefore stay alive after this local pointer goes out of scope.
    auto tabelas = TabelasImpressao::criar();
    tabelas->registrar(*report);
    tabelas->PreencherEmpresa(db, empresa);

    Query q(db, QStringLiteral("select doc_dados, doc_status from fila_impressao where empresa_idpk = :e and "
                               "doc_tipo = :t order by doc_ultima_alteracao desc, idpk desc limit 1"));
    q.setParams({{QStringLiteral(":e"), empresa}, {QStringLiteral(":t"), tipoDocumento(modelo)}});
    q.open();
    std::optional<Json> dados;
    QString status;
    if (q.recordCount() > 0) {
        q.first();
        dados = tryParseJson(q.value(0).toString());
        status = q.value(1).toString();
    }
    // A missing row, text that does not parse, or JSON that is not an object all lead to the
    // placeholder data.
    if (!dados || !dados->is_object()) {
        tabelas->preencherExemplo();
    } else if (modelo == TModeloImpressao::miNfeRetrato || modelo == TModeloImpressao::miNfeEtiquetaVolume) {
        tabelas->PreencherNotaFiscalVolumes(*dados);
    } else {
        tabelas->PreencherVenda(db, *dados, status);
        tabelas->PreencherVendaItens(*dados);
        tabelas->PreencherVendaFormasPagamento(*dados);
    }
    return report;
}

report::PreviewOptions opcoesVisualizacaoDocumento(const ResultadoImpressao& resultado)
{
    // The same window and controls as the label preview: an invoice's small
    // print needs the zoom, and a previewed document is printed from there.
    report::PreviewOptions options;
    // Only the print action is set from the result, so every other option keeps PreviewOptions'
    // defaults.
    options.print = resultado.imprimir;
    return options;
}

void VisualizarDocumento(const ResultadoImpressao& resultado, QWidget* parent)
{
    for (const QString& pdf : resultado.pdfsFatura) {
        // A downloaded file is handed to the viewer only when it is a PDF.
        if (!ehPdf(pdf) || !QDesktopServices::openUrl(QUrl::fromLocalFile(pdf))) {
            screenServices().ExibirMensagemAviso(QStringLiteral("Não foi possível abrir o PDF!\r\n\r\n") +
                                                     pdf,
                                                 QStringLiteral("erro"), QStringLiteral("TopCentro"), 4);
            // The first file that fails stops the loop. The files after it are not opened, and the
            // toast names only the failing file.
            break;
        }
    }
    // Without pages, or with an empty page list, the dialog is skipped, though any charge PDFs
    // were still opened above.
    if (!resultado.paginas || resultado.paginas->pages.empty())
        return;
    report::PreviewDialog dialog(*resultado.paginas, opcoesVisualizacaoDocumento(resultado), parent);
    dialog.exec();
}

} // namespace zk::autoprint

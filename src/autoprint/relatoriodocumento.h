#pragma once
// Reports of the document kinds for the main thread, apart from the print
// executor's own report: the template editor's report of a kind, and the
// document preview.
//
// novoRelatorioDocumento() gives a new report holding the built-in volume
// label, with the five data tables registered and filled from the newest
// queue row of the kind for the company, or with placeholders (each text
// field holds its name) when there is none. The report keeps its tables
// alive.
//
// VisualizarDocumento() shows a preview job's outcome: each charge PDF in the
// system's viewer (only a file that is a PDF), then the pages in the preview
// dialog with the label preview's controls: zoom, and a print of those pages
// on the printer of the document's kind.
#include "autoprint/impressaodocumento.h"

#include <memory>

class QWidget;

namespace zk::report {
struct PreviewOptions;
}

namespace zk::autoprint {

std::unique_ptr<report::Report> novoRelatorioDocumento(Database& db, qint64 empresa, TModeloImpressao modelo);

// The preview dialog's options for a document's preview: zoom, and its print.
report::PreviewOptions opcoesVisualizacaoDocumento(const ResultadoImpressao& resultado);

void VisualizarDocumento(const ResultadoImpressao& resultado, QWidget* parent);

} // namespace zk::autoprint

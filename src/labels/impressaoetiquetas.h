#pragma once
// One label print: the open company's list built into label records,
// priced, and handed to the report as "FsProdutosEtiqueta"; then printed on
// a named printer or written to a PDF file.
//
// The report keeps whatever template it holds (the built-in default label
// until a model's template is loaded into it). The records live here, so
// this object must outlive the report's use of them.
#include "core/store/memtable.h"
#include "labels/registrosetiqueta.h"

namespace zk::report {
class Report;
}

namespace zk::labels {

class ImpressaoEtiquetas
{
public:
    ImpressaoEtiquetas(Database& db, qint64 empresa, report::Report& report);
    ImpressaoEtiquetas(const ImpressaoEtiquetas&) = delete;
    ImpressaoEtiquetas& operator=(const ImpressaoEtiquetas&) = delete;

    // Builds and prices the records; false when there is nothing to print.
    // Throws when a row cannot be built or the store fails.
    bool PrepararImpressao(const CondicoesPagamento& condicoes);

    // Print the records prepared; the pages written. Throw on any failure
    // (an empty or unknown printer name included).
    int imprimir(const QString& impressora);
    int exportarPdf(const QString& arquivo);

    const ContagemEtiquetas& contagem() const { return contagem_; }
    MemTable& registros() { return registros_; }

    static QString mensagemListaVazia()
    {
        return QStringLiteral("Informe produtos antes de imprimir etiquetas!");
    }

private:
    Database& db_;
    qint64 empresa_;
    report::Report& report_;
    MemTable registros_;
    ContagemEtiquetas contagem_;
};

} // namespace zk::labels

/*
 * Sets up one label print: the constructor creates and opens the record table, wraps it as a
 * report data source with the price format on its four price fields, and registers it with the
 * report. PrepararImpressao fills and prices those records; printing and PDF export hand off to
 * the report.
 */
#include "labels/impressaoetiquetas.h"

#include "report/datasetsource.h"
#include "report/report.h"

#include <stdexcept>

namespace zk::labels {

ImpressaoEtiquetas::ImpressaoEtiquetas(Database& db, qint64 empresa, report::Report& report)
    : db_(db), empresa_(empresa), report_(report)
{
    criarTabelaEtiquetas(registros_);
    registros_.open();
    auto fonte = std::make_shared<report::DataSetSource>(registros_);
    for (const char* campo : {"preco", "preco_vista", "preco_prazo", "valor_parcela_prazo"})
        fonte->setDisplayFormat(QLatin1String(campo), QLatin1String(kFormatoPreco));
    report_.addDataSet(QLatin1String(kNomeDataSet), fonte);
}

bool ImpressaoEtiquetas::PrepararImpressao(const CondicoesPagamento& condicoes)
{
    // The count is updated even when nothing came, and pricing is skipped for an empty list.
    contagem_ = PreencherEtiquetas(db_, empresa_, registros_);
    if (registros_.recordCount() == 0)
        return false;
    CalcularCondicoesPagamento(registros_, condicoes);
    return true;
}

int ImpressaoEtiquetas::imprimir(const QString& impressora)
{
    // A blank or whitespace-only name is rejected before the report is touched.
    if (impressora.trimmed().isEmpty())
        throw std::invalid_argument("Nenhuma impressora informada.");
    return report_.print(impressora);
}

int ImpressaoEtiquetas::exportarPdf(const QString& arquivo)
{
    return report_.exportPdf(arquivo);
}

} // namespace zk::labels

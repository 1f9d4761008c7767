#pragma once
// The sales-document feeder of the print queue (resource "Venda/Venda").
//
// For each sales type the filters select ("venda", "pedido", "orcamento",
// "bonificacao"), the sales of this client's company changed since the mark
// are fetched in pages of 500, filtered by the type's origins and markers,
// and each version not yet queued becomes a pending row (origin 1). Example:
// with web and PDV sales selected, the type "pedido" is asked for with
// where = "ven_tipo = 'pedido' and (ven_sistema_integrado_idpk is null or
// ven_sistema_integrado_idpk = 517341123)".
//
// Row of a sale: doc_tipo and doc_status as the service sends ven_tipo and
// ven_status; doc_data_hora by the stored type ("pedido" ven_data_pedido,
// "orçamento" ven_data_orcamento, "bonificação" ven_data + " " + ven_hora,
// "venda" ven_data_venda, any other ven_data); doc_cliente the first
// non-empty of the customer's name, nickname and document number.
#include "sync/queuefeeder.h"

namespace zk::sync {

class TVenda : public QueueFeeder
{
public:
    using QueueFeeder::QueueFeeder;

    static constexpr int kTamanhoPagina = 500;

    // Complete when every selected type was fetched to its last page and
    // the local database refused none of its sales (also when nothing is
    // selected: then nothing is asked for).
    RunResult Get();

private:
    RunResult buscarTipo(const QString& tipo, qint64 empresa, const IDocumentFilters& filtros,
                         RecordRefusals& recusas);
};

} // namespace zk::sync

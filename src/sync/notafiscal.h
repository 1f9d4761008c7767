#pragma once
// The invoice feeder of the print queue (resource "NotaFiscal/NotaFiscal",
// address style).
//
// Asks only when the filters want invoices (every type or at least one),
// for the issued, cancelled and reversed NF-e of this client's company
// changed since the mark, in pages of 500 that all ask for the total. Each
// version not yet queued becomes a pending row (origin 2, doc_tipo
// "nota fiscal", imp_erro empty text). Example address:
// ".../NotaFiscal/NotaFiscal?empresa_idpk=10&fields_remove=sistema_integrado,
// eventos, ...&where=&tipo=venda,devolucao&status=["emitida","cancelada",
// "estornada"]&ultima_alteracao=...&registro_inicial=0&qtde_registros=500&
// tipo_consulta=D&total_registros=S" (values percent-encoded on the wire).
//
// doc_status from nof_status: 1 "aguardando", 2 "incorreta", 3 "emitida",
// 4 "cancelada", 5 "rejeitada", 6 "estornada", any other null.
#include "sync/queuefeeder.h"

namespace zk::sync {

class TNotaFiscal : public QueueFeeder
{
public:
    using QueueFeeder::QueueFeeder;

    static constexpr int kTamanhoPagina = 500;

    // idpk empty: the paged search above (the only form the program uses).
    // Complete when nothing is wanted, or every page was read and the local
    // database refused none of its invoices.
    RunResult get(const QString& idpk = QString());

    // The doc_status of a nof_status; null for a code outside 1 to 6.
    static QVariant statusDocumento(const QString& nofStatus);
};

} // namespace zk::sync

#pragma once
// Records deleted in the cloud since the mark (resource "Exclusao/Consultar",
// pages of 5000), applied to the local tables one event at a time.
//
// Each event names a table ("exc_tabela"), a key ("exc_chave"), a company
// ("exc_empresa_idpk", 0 when missing) and a moment ("exc_evento_data_hora").
// What is removed, by table:
//   produto                  its photos and package barcodes of that company
//                            first (photos restrict the product's deletion),
//                            then the product of that company
//   produto_foto, produto_categoria, produto_pacote_barra, tabela_preco,
//   financeiro_movimento_pix, financeiro_movimento_boleto
//                            the row with that key and company
//   produto_adicional, produto_adicional_item
//                            the same, with a text key
//   relatorio_empresa        the template with that key, whatever its company
//   usuario_empresa          the link with that key; when no link is left,
//                            every user row too
//   venda, nota_fiscal       no row is removed: the document's newest queue
//                            row gets its deletion copy (see filaimpressao.h)
//   anything else            nothing (permission types have no local table)
// Example: {"exc_tabela": "produto", "exc_chave": "7", "exc_empresa_idpk": 3}
// removes product 7 of company 3 and leaves a product 7 filed under company 4.
//
// Keys of integer tables must be whole numbers, and every value is bound. An
// event that cannot be applied is logged as "ExclusoesGet" and skipped; the
// events before it stay applied. A bad event (such a key, a moment that is not
// a date-time) is skipped for good; one the local database refused (a full
// disk, a constraint of the local schema) leaves the run incomplete, so that
// the mark stays and the next run applies it (see recordrefusals.h). Applying
// an event again removes nothing more and makes no second copy.
#include "sync/clientbase.h"

namespace zk::sync {

class TExclusoes : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    static constexpr int kTamanhoPagina = 5000;

    // Incomplete without a token (nothing is asked) or when a page was not
    // read whole.
    RunResult Get();

    struct Evento
    {
        QString chave;
        QString tabela;
        qint64 empresa = 0;
        QString dataHora;
    };
    // Applies one event in one transaction on the hub's connection. Throws
    // when it cannot be applied.
    void aplicar(const Evento& evento);
};

} // namespace zk::sync

#pragma once
// The purchase search screen's listing and the adding of a purchase's items
// to the open company's label list.
//
// Listing: the open company's purchase invoices with status "L" dated from
// inicio to fim, both included, ordered by key. The text is taken without
// the blanks around it. A whole number without "-" is first tried as the
// invoice number; when no invoice has it (or the text is not a number) a
// non-blank text is searched in the supplier's name, accents and letter
// case ignored. Every value is bound.
//
// Adding: one label row per item of the invoice, in the items' order: the
// item's name, its quantity rounded to the nearest whole number (an exact
// half to the even neighbour: 2.5 gives 2, 3.5 gives 4), its sale price,
// the invoice number, its product code and key as text (a missing one as
// empty text), and its barcode ("SEM GTIN" or blank stored empty).
#include <QDate>
#include <QString>

namespace zk {
class Database;
class MemTable;
} // namespace zk

namespace zk::labels {

// Defines the fields of the search grid's table (closed): com_idpk,
// com_data, com_fornecedor_razao_social, com_valor_total, com_numero,
// com_serie.
void criarTabelaCompras(MemTable& tabela);

// Empties the table (opening it when closed) and fills it; a failing
// statement, or a text too long (TextoBuscaLongo), throws.
void ListarCompras(Database& db, qint64 empresa, const QDate& inicio, const QDate& fim,
                   const QString& digitado, MemTable& tabela);

// The label quantity of an item's quantity.
qint64 quantidadeEtiquetas(double quantidade);

// Adds the invoice's items; adicionados counts the rows written so far, so
// that a failure (thrown) still tells how many went in before it.
void AdicionarItensCompra(Database& db, qint64 empresa, qint64 compraIdpk, const QString& compraNumero,
                          int& adicionados);

} // namespace zk::labels

#pragma once
// The product search screen's listing: the open company's active products
// and packages for a code, barcode, SKU or name, with the price each row
// would be labelled with.
//
// The text is taken without the blanks around it. A whole number without
// "-" is searched as a code: plain products by barcode, internal code or an
// SKU containing it; packages by their own barcode, and every package of a
// product whose internal code or SKU matches. Anything else is searched as a
// name: products whose accent-free description contains the accent-free,
// lower-case text, packages whose accent-free combined name (product, blank,
// package) contains it, and in both halves any row whose product's SKU
// contains it. An empty text lists every active product and package. Every
// value is bound; typed "%" and "_" work as wildcards.
#include <QString>

namespace zk {
class Database;
class MemTable;
} // namespace zk

namespace zk::labels {

// Defines the fields of the search grid's table (closed): pro_idpk,
// pro_codigo_interno, nome_produto, pro_preco_venda, pcb_idpk.
void criarTabelaProdutosBusca(MemTable& tabela);

// Empties the table (opening it when closed) and fills it; a failing
// statement, or a text too long (TextoBuscaLongo), leaves its rows as they
// were and throws.
void ListarProdutosBusca(Database& db, qint64 empresa, const QString& digitado, MemTable& tabela);

} // namespace zk::labels

#pragma once
// The label records: one per label to print, built from the open company's
// work list, with the in-house EAN-13 and the cash and instalment prices.
// Every label template reads them as the dataset "FsProdutosEtiqueta" with
// the fields of report/labelrecordfields.h.
//
// In-house barcode: "288" + the package key left-filled with "0" to 9
// digits when the row is a package, else "299" + the internal code filled
// the same way, then the EAN-13 check digit. Internal code 123 gives
// 2990000001238; package 45 gives 2880000000457. A row whose code is null,
// blank or longer than 9 characters gets no records and is not counted (no
// such barcode can be made, and "2990000000002" would name product 0).
//
// Prices: "Desconto à vista" p % takes p % off the cash price, "Acréscimo a
// prazo" adds it to the instalment price; n instalments split the
// instalment price. Price 500, discount 10 %, 10 instalments: 450, 500, 50
// and "10x 50,00". Values keep full precision.
#include "core/store/memtable.h"

#include <QString>

namespace zk {
class Database;
}

namespace zk::labels {

// Fields and types of the record table, in the contract's order; display
// patterns of the price fields.
void criarTabelaEtiquetas(MemTable& tabela);
inline constexpr const char* kFormatoPreco = "R$ ###,###,##0.00";
inline constexpr const char* kNomeDataSet = "FsProdutosEtiqueta";

struct ContagemEtiquetas
{
    int produtos = 0;  // list rows read
    int etiquetas = 0; // sum of their quantities
};

// Empties tabela and fills it from the open company's list, newest row
// first. Throws (the table then holds the rows built so far) when a code
// is not a number or the store fails.
ContagemEtiquetas PreencherEtiquetas(Database& db, qint64 empresa, MemTable& tabela);

enum class TipoDescAcresc
{
    DescontoVista = 0,  // "Desconto à vista"
    AcrescimoPrazo = 1, // "Acréscimo a prazo"
};

struct CondicoesPagamento
{
    TipoDescAcresc tipo = TipoDescAcresc::DescontoVista;
    double percentual = 0;
    int parcelas = 0;
};

// The percentage box: empty or unreadable -> 0; "10,5" and "10.5" -> 10.5.
double ObterPercentual(const QString& texto);
// The instalment box: a whole number, 0 when it is not one.
int ObterParcelas(const QString& texto);

// Fills preco_vista, preco_prazo, valor_parcela_prazo and
// parcelamento_prazo of every record. Nothing when the table is not open.
void CalcularCondicoesPagamento(MemTable& tabela, const CondicoesPagamento& condicoes);

// The in-house barcode of a code or package key (digits, at most 9).
QString CodigoBarrasInterno(const QString& prefixo, const QString& codigo);

} // namespace zk::labels

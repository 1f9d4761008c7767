#pragma once
// The label work list of the open company (produto_etiqueta): the rows the
// list screen shows, their edits and deletions, and the checks that tell
// whether a row can get an in-house barcode.
//
// Every statement is limited to the open company: two companies on one
// device keep separate lists, and "Excluir todos itens" empties only the
// open company's. Keys reach SQL only as bound numbers.
#include "core/store/memtable.h"

#include <QString>

namespace zk {
class Database;
}

namespace zk::labels {

// The fields of the shown list (mtProdutosEtiqueta), in order.
void criarTabelaItens(MemTable& tabela);

// Empties tabela and fills it with the open company's rows, newest first.
// codigo_interno shows the product's current code when the product still
// exists and its code is not blank, else the stored one; a row without a
// package shows 0.
void CarregarItensEtiqueta(Database& db, qint64 empresa, MemTable& tabela);

// Deletes one row of the open company; false when there was none.
bool excluirItem(Database& db, qint64 empresa, qint64 idpk);
// Deletes every row of the open company's list; the number deleted.
int excluirTodosItens(Database& db, qint64 empresa);

// What the editor saves, already normalised (see the helpers below).
struct EdicaoItem
{
    qint64 idpk = 0;
    QString descricao;
    int qtde = 1;
    double preco = 0;
    QString dataFabricacao;
    QString dataValidade;
    QString observacao;
};
// Throws when the row is not one of the open company's or the store fails.
void salvarEdicao(Database& db, qint64 empresa, const EdicaoItem& edicao);

// The editor's input rules.
// A quantity text that is empty or not a whole number from 1 to 2^31-1 -> 1.
int normalizarQuantidade(const QString& texto);
// A price as the box shows it, under the Brazilian settings: "1.234,50".
QString formatarPreco(double valor);
// The price the box holds, read as TextoParaValor reads it ("1.234,50" -> 1234.5).
double lerTextoPreco(const QString& texto);
// The price box on leaving it: empty -> "0", then read as TextoParaValor
// reads it and written back formatted ("1234,5" -> "1.234,50").
QString normalizarTextoPreco(const QString& texto);
// Dates are free text of at most 15 characters, trimmed.
inline constexpr int kTamanhoData = 15;
QString normalizarData(const QString& texto);

// Why a row cannot get an in-house barcode, as the screen tells it; empty
// when it can. Checked in this order: package id longer than 9 characters,
// internal code longer than 9 characters, internal code empty.
QString AvisoCodigoBarras(const QString& codigoInterno, const QString& pacoteBarraIdpk);

} // namespace zk::labels

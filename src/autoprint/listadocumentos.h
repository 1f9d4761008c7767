#pragma once
// The documents list behind the documents screen, without windows: the
// open company's print-queue rows, newest change first, read a page at a
// time with the filters of the screen, plus the rows that arrived since the
// list was read.
//
// Contract:
// - Every value of a statement is bound (the company, the number as an
//   integer, the customer text, the type, the print state, the page); the
//   statement text is made of constants only.
// - A number search (an integer text, "0123" included) compares doc_numero
//   with the number; any other non-blank text searches the customer with
//   accents and case ignored on both sides.
// - Pages are read by key: each starts after the last row of the page
//   before (its doc_ultima_alteracao and idpk, in the list's order, rows
//   with no change time last), so reading page 16 costs what page 1 does
//   and rows that change between two reads are neither lost nor doubled.
// - New rows are those above the largest idpk listed, whatever the filters;
//   they go on top with the highest idpk first and are never listed twice.
//   With them come, below them in the list's order, the rows of the filters
//   not listed yet whose change time moved into the part of the list
//   already read (a document downloaded again): paging would never reach
//   them, so every row is listed once.
// - Reading the list again reads as many pages as were shown, in one
//   statement.
// - A database error while reading leaves the rows read so far, clears the
//   loading mark and goes on to the caller.
#include "core/store/params.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zk {
class Database;
}

namespace zk::autoprint {

// One row of the list (the mapping of a queue row).
struct DocumentoListado
{
    qint64 idpk = 0;
    QString numero;
    QString tipo; // without accents, upper case
    QString dataHora;
    QString cliente;
    double valorTotal = 0;
    QString statusImpressao; // "PENDENTE", "ERRO", "IMPRESSO"
    QString dataHoraImpressao;
    QString status; // without accents, upper case
    qint64 origem = 0;
    QString origemId;
};

// The screen's filters: the search text and the radio items by index
// (type: Todos, Venda, Pedido, Orçamento, Bonificação, Nota Fiscal;
// print state: Todos, Pendente, Impresso, Erro).
struct FiltrosLista
{
    QString busca;
    int tipo = 0;
    int statusImpressao = 0;
};

struct ConsultaDocumentos
{
    QString sql;
    Params params;
};

// Where a page starts: after the row with this change time (null when the
// row has none) and key.
struct ChavePagina
{
    QVariant alteracao;
    qint64 idpk = 0;
};

// The statement of up to limite rows of a company with its bound values,
// from the first row or from the row after depois.
ConsultaDocumentos montarConsultaDocumentos(qint64 empresa, const FiltrosLista& filtros, int limite,
                                            const std::optional<ChavePagina>& depois = std::nullopt);
// The keys of the rows of a company with the filters, in the list's order,
// up to the row of ate and that row included (every row when none).
ConsultaDocumentos montarConsultaJaLidos(qint64 empresa, const FiltrosLista& filtros,
                                         const std::optional<ChavePagina>& ate);
// The list texts of a customer document: "NENHUM CLIENTE INFORMADO" when
// blank, a CPF/CNPJ (or empty text) for a number, else the text itself.
QString clienteListado(const QString& docCliente);

class ListaDocumentos
{
public:
    static constexpr int kLimite = 50;

    ListaDocumentos(Database& db, std::function<qint64()> empresa);

    const std::vector<DocumentoListado>& linhas() const { return linhas_; }
    int linhaAtual() const { return atual_; }
    void setLinhaAtual(int linha);
    bool temMais() const { return temMais_; }
    bool carregando() const { return carregando_; }
    bool atualizando() const { return atualizando_; }

    // A new search with these filters from the first page.
    void BuscarDocumentos(const FiltrosLista& filtros);
    // The next page, unless one is loading or no more rows exist.
    void CarregarPaginaDocumentos();
    // Reads the list again up to its former size, keeping the row number.
    void RecarregarDocumentos();
    // Puts the rows that arrived on top, and the rows that moved where
    // paging has already been; their count (0 while busy).
    int CarregarNovosDocumentos();
    // Reads one listed row again (its print state changed); its row number,
    // or -1 when it is not listed.
    int AtualizarDocumento(qint64 idpk);
    // Whether moving to a row should load the next page.
    bool deveCarregarMais(int linha) const;

private:
    // Appends up to limite rows after the last row read.
    void lerPagina(int limite);
    // The rows not listed that sort where the pages were read, in the
    // list's order.
    std::vector<DocumentoListado> lerMovidos() const;
    // One row of the company read alone; none when it is gone.
    std::optional<DocumentoListado> lerLinha(qint64 idpk) const;

    Database& db_;
    std::function<qint64()> empresa_;
    FiltrosLista filtros_;
    std::vector<DocumentoListado> linhas_;
    QSet<qint64> listados_;
    int atual_ = -1;
    std::optional<ChavePagina> chave_; // the last row read by page
    bool temMais_ = true;
    bool carregando_ = false;
    bool atualizando_ = false;
};

} // namespace zk::autoprint

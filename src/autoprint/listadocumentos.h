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
// - The search text is taken without the blanks around it; one longer than
//   kMaximoTextoBusca is refused (TextoBuscaLongo) and the list stays as it
//   was. A number search (an integer text, "0123" included) compares
//   doc_numero with the number and, when typed otherwise ("0123"), with the
//   text as typed too; any other non-blank text searches the customer with
//   accents (RemoverAcentos's table) and case ignored on both sides
//   (PadraoGlobSemAcento).
// - Pages are read by key: each starts after the last row of the page
//   before (its doc_ultima_alteracao and idpk, in the list's order, rows
//   with no change time last), so reading page 16 costs what page 1 does
//   and rows that change between two reads are neither lost nor doubled.
// - Every statement reads the queue through an index in the list's order
//   (empresa_idpk, doc_ultima_alteracao, idpk) or by key, never the whole
//   table: a page after a row runs as up to three statements, one for each
//   stretch of the order the index holds in one piece (the row's change time
//   with smaller keys, older change times, no change time). A customer
//   search tests the normalized customer text an index entry holds
//   (kClienteFilaMinusculo), reading only the rows that match; a number
//   search seeks its number in (empresa_idpk, doc_numero, ...), each way
//   of writing it in a SELECT of its own, joined by UNION ALL.
// - The rows that arrived are those added to the queue since the list was
//   read: each new search, reload and refresh keeps the largest key of the
//   whole queue (keys come from one sequence for every company, and the
//   largest is one seek away), so a new list over an existing queue (a
//   restart) announces nothing. A refresh lists them whatever the filters,
//   where their change time puts them: above the first row on top, inside
//   the part paging has read in place; the rest come with the pages that
//   reach them, through the filters.
// - While more pages exist, the same refresh lists the rows of the filters
//   not listed whose change time moved into the part paging has read (a row
//   changed in place): paging would never reach them. It reads that part
//   through the index, not the queue. Once every page is read, a row listed
//   stays as it was read until a new search or reload.
// - A refresh lists each row once, keeps every row listed in its place and
//   counts only the rows it put in the list; ultimasInseridas() gives their
//   row numbers.
// - Reading the list again reads as many pages as were shown, in one
//   statement.
// - A database error while reading leaves the rows read so far, clears the
//   loading mark and goes on to the caller; a refresh that fails puts
//   nothing in the list and finds the same rows the next time.
#include "core/store/params.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace zk {
class Database;
}

namespace zk::autoprint {

// A place in the list's order: a row's change time as stored (null when it
// has none) and its key. Pages start after one.
struct ChavePagina
{
    QVariant alteracao;
    qint64 idpk = 0;
};

// Whether the row at a comes before the row at b in the list's order: the
// later change time first, compared as SQLite orders stored values (texts
// above numbers, rows without one last), then the larger key.
bool vemAntes(const ChavePagina& a, const ChavePagina& b);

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
    // Where the row was put in the list's order; a row read again keeps it.
    ChavePagina chave;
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

// The statements of a page of up to limite rows of a company with its bound
// values, from the first row or from the row after depois, in the list's
// order: run in turn, each for the rows the ones before it did not give.
std::vector<ConsultaDocumentos>
montarConsultaDocumentos(qint64 empresa, const FiltrosLista& filtros, int limite,
                         const std::optional<ChavePagina>& depois = std::nullopt);
// The statements of the keys and change times of the rows of a company with
// the filters from the first row up to the row of ate, that row included.
std::vector<ConsultaDocumentos> montarConsultaJaLidos(qint64 empresa, const FiltrosLista& filtros,
                                                      const ChavePagina& ate);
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

    // A new search with these filters from the first page. Throws
    // TextoBuscaLongo for a search text too long, the list unchanged.
    void BuscarDocumentos(const FiltrosLista& filtros);
    // The next page, unless one is loading or no more rows exist.
    void CarregarPaginaDocumentos();
    // Reads the list again up to its former size, keeping the row number.
    void RecarregarDocumentos();
    // Puts the rows that arrived, and the rows that moved where paging has
    // been, where their change time places them; their count (0 while busy).
    int CarregarNovosDocumentos();
    // The row numbers of the rows the last refresh put in the list, rising.
    const std::vector<int>& ultimasInseridas() const { return inseridas_; }
    // Reads one listed row again (its print state changed); its row number,
    // or -1 when it is not listed.
    int AtualizarDocumento(qint64 idpk);
    // Whether moving to a row should load the next page.
    bool deveCarregarMais(int linha) const;

private:
    // Appends up to limite rows after the last row read.
    void lerPagina(int limite);
    // The largest key of the queue now.
    qint64 maiorChaveDaFila() const;
    // The keys of the rows a refresh lists: those that arrived after
    // maiorChave_ and, while more pages exist, those of the filters that
    // moved into the part read; novoMaior becomes the largest key seen.
    std::vector<qint64> chegadas(qint64& novoMaior) const;
    // One row of the company read alone; none when it is gone.
    std::optional<DocumentoListado> lerLinha(qint64 idpk) const;

    Database& db_;
    std::function<qint64()> empresa_;
    FiltrosLista filtros_;
    std::vector<DocumentoListado> linhas_;
    QSet<qint64> listados_;
    int atual_ = -1;
    std::optional<ChavePagina> chave_; // the last row read by page
    qint64 maiorChave_ = 0;            // the queue's largest key when last read
    std::vector<int> inseridas_;
    bool temMais_ = true;
    bool carregando_ = false;
    bool atualizando_ = false;
};

} // namespace zk::autoprint

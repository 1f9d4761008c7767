#pragma once
// The print queue (fila_impressao) as the synchronization writes it: one row
// per version of a sales document or invoice, never updated by a writer here.
//
// Duplicate rule: a service record becomes a row only when no row holds the
// same origin, the same document key and the same last-change time to the
// second, whatever its company. Example: sale 501 changed at
// "04/01/2026 09:30:00" is queued once however often it is fetched; when it
// changes again at 09:40 a second, pending row joins the first.
//
// Deletion copy: when the service deletes a queued document, its newest row
// of that company is copied once more with doc_status "excluido" and the
// deletion time as its version; imp_status and imp_data_hora are copied as
// they are (a printed row gives a printed copy), imp_erro stays null. A
// document with no row, or whose newest row is already such a copy, gets none.
//
// Both lookups seek the queue's index on (doc_origem, doc_origem_id,
// empresa_idpk) (core/store/schema.cpp) and read only the document's own rows:
// the duplicate test compares the change times of those few versions, as
// stored, so a queue of a busy month costs a fetched document no more than
// an empty one. The change time is compared through strftime, never by its
// text, so a time stored with "T" or fractions still counts as its second.
//
// Every value is bound; the statements run on the caller's connection.
#include <QString>
#include <QVariant>

namespace zk {
class Database;
}

namespace zk::sync {

// doc_origem: where a queue row's document comes from.
enum class OrigemDocumento
{
    Venda = 1,
    NotaFiscal = 2,
};

// A new row as a feeder builds it. QVariant members may be null.
struct LinhaFilaImpressao
{
    OrigemDocumento docOrigem = OrigemDocumento::Venda;
    QString docOrigemId;
    qint64 empresaIdpk = 0;
    QVariant impErro; // null for sales, empty text for invoices
    QString docTipo;
    QVariant docStatus;
    QVariant docDataHora;       // the stored date-time text, or null
    QString docDados;           // the service record as ASCII JSON
    QString docUltimaAlteracao; // the version, stored "YYYY-MM-DD HH:MM:SS"
    QString docNumero;
    QVariant docCliente;
    double docValorTotal = 0;
};

namespace FilaImpressao {

// The doc_status of a deletion copy.
inline constexpr const char* kStatusExcluido = "excluido";
// imp_status of a row waiting to be printed.
inline constexpr int kPendente = 1;

// Whether the queue already holds this version of the document (versao as
// stored: "YYYY-MM-DD HH:MM:SS").
bool existeVersao(Database& db, OrigemDocumento origem, const QString& docOrigemId, const QString& versao);

// Inserts a pending row (imp_status 1, imp_data_hora null).
void inserir(Database& db, const LinhaFilaImpressao& linha);

// Adds the deletion copy of the document's newest row of company empresa,
// quando (the deletion time as stored) being its version. False when nothing
// was copied (no row, or the newest already a copy).
bool copiarComoExcluido(Database& db, OrigemDocumento origem, const QString& docOrigemId, qint64 empresa,
                        const QString& quando);

} // namespace FilaImpressao
} // namespace zk::sync

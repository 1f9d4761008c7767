/*
 * Helpers for the print queue table. existeVersao asks whether a given version of a document is
 * already queued. inserir adds a pending row. copiarComoExcluido appends a deletion copy of a
 * document's newest row for one company. Documents are identified by origin (the OrigemDocumento's
 * numeric value) and origin id.
 */
#include "sync/filaimpressao.h"

#include "core/store/database.h"
#include "core/store/statement.h"

namespace zk::sync::FilaImpressao {

namespace {

// The enum's underlying number is what doc_origem holds.
qint64 origemValor(OrigemDocumento origem)
{
    return static_cast<qint64>(origem);
}

} // namespace

// The stored doc_ultima_alteracao is reformatted by strftime, so versao must be given as
// "YYYY-MM-DD HH:MM:SS". A stored value SQLite cannot read as a date gives null and never matches.
// The company is not part of the condition.
bool existeVersao(Database& db, OrigemDocumento origem, const QString& docOrigemId, const QString& versao)
{
    return !db.scalar(QStringLiteral("select 1 from fila_impressao where doc_origem = :origem and "
                                     "doc_origem_id = :id and strftime('%Y-%m-%d %H:%M:%S', "
                                     "doc_ultima_alteracao) = :versao limit 1"),
                      {{QStringLiteral("origem"), origemValor(origem)},
                       {QStringLiteral("id"), docOrigemId},
                       {QStringLiteral("versao"), versao}})
                .isNull();
}

// Every inserted row starts with status kPendente, whatever linha holds; idpk is left to the
// table.
void inserir(Database& db, const LinhaFilaImpressao& linha)
{
    db.execute(
        QStringLiteral("insert into fila_impressao (empresa_idpk, imp_status, imp_erro, doc_origem, "
                       "doc_origem_id, doc_numero, doc_valor_total, doc_tipo, doc_status, "
                       "doc_data_hora, doc_ultima_alteracao, doc_dados, doc_cliente) values (:empresa, "
                       ":status, :erro, :origem, :id, :numero, :valor, :tipo, :docstatus, :datahora, "
                       ":versao, :dados, :cliente)"),
        {{QStringLiteral("empresa"), linha.empresaIdpk},
         {QStringLiteral("status"), kPendente},
         {QStringLiteral("erro"), linha.impErro},
         {QStringLiteral("origem"), origemValor(linha.docOrigem)},
         {QStringLiteral("id"), linha.docOrigemId},
         {QStringLiteral("numero"), linha.docNumero},
         {QStringLiteral("valor"), linha.docValorTotal},
         {QStringLiteral("tipo"), linha.docTipo},
         {QStringLiteral("docstatus"), linha.docStatus},
         {QStringLiteral("datahora"), linha.docDataHora},
         {QStringLiteral("versao"), linha.docUltimaAlteracao},
         {QStringLiteral("dados"), linha.docDados},
         {QStringLiteral("cliente"), linha.docCliente}});
}

bool copiarComoExcluido(Database& db, OrigemDocumento origem, const QString& docOrigemId, qint64 empresa,
                        const QString& quando)
{
    // The lock is held across both the select and the insert, so no other writer on db can add a
    // row for the same document between them.
    Database::Lock lock = db.lock(); // the newest row read and its copy as one unit
    qint64 newest = 0;
    {
        Statement st(db,
                     QStringLiteral("select idpk, doc_status from fila_impressao where doc_origem = :origem "
                                    "and doc_origem_id = :id and empresa_idpk = :empresa order by idpk "
                                    "desc limit 1"));
        st.bind(QStringLiteral("origem"), origemValor(origem));
        st.bind(QStringLiteral("id"), docOrigemId);
        st.bind(QStringLiteral("empresa"), empresa);
        // With no row for that document and company, or when the newest row is already a deletion
        // copy, nothing is inserted and false is returned. Example: applying the same venda event
        // twice finds the first copy on the second call and makes no second copy.
        if (!st.step() || st.columnText(1) == QLatin1String(kStatusExcluido))
            return false;
        newest = st.columnInt64(0);
    }
    // Copies the newest row through insert-select, replacing only doc_status and
    // doc_ultima_alteracao. imp_status and imp_data_hora are carried over from the original;
    // imp_erro and doc_valor columns not listed take the table's defaults.
    db.execute(
        QStringLiteral("insert into fila_impressao (doc_origem_id, doc_origem, empresa_idpk, imp_status, "
                       "imp_data_hora, doc_tipo, doc_status, doc_data_hora, doc_dados, doc_numero, "
                       "doc_cliente, doc_valor_total, doc_ultima_alteracao) select doc_origem_id, "
                       "doc_origem, empresa_idpk, imp_status, imp_data_hora, doc_tipo, :excluido, "
                       "doc_data_hora, doc_dados, doc_numero, doc_cliente, doc_valor_total, :quando "
                       "from fila_impressao where idpk = :idpk"),
        {{QStringLiteral("excluido"), QString::fromLatin1(kStatusExcluido)},
         {QStringLiteral("quando"), quando},
         {QStringLiteral("idpk"), newest}});
    return true;
}

} // namespace zk::sync::FilaImpressao

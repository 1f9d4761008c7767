/*
 * Keeps each company's synchronization mark in table config through the given Database connection,
 * and works out the next mark from the service's answer. garantirLinha and gravar each run
 * inserirSeFaltar inside their own Transaction, so checking for the row and inserting it are
 * committed together. In gravar the update is also in that transaction, after the insert.
 */
#include "sync/marcasincronizacao.h"

#include "core/base/clock.h"
#include "core/base/datefmt.h"
#include "core/base/json.h"
#include "core/store/database.h"
#include "core/store/storeddates.h"
#include "core/store/transaction.h"
#include "sync/interno.h"

namespace zk::sync {

std::optional<QDateTime> MarcasSincronizacao::anterior(qint64 empresa)
{
    // Only the row with the lowest codigo is read, so a company with several rows gets that row's
    // mark.
    const QVariant value = db_.scalar(
        QStringLiteral("select data_ultima_sincronizacao from config where empresa_idpk = :empresa "
                       "order by codigo limit 1"),
        {{QStringLiteral("empresa"), empresa}});
    if (value.isNull())
        return std::nullopt;
    const std::optional<QDateTime> marca = DateFmt::parseLenient(value.toString().trimmed());
    // A null, unparsable or invalid value, or one at or before zeroDateTime(), all count as no
    // mark.
    if (!marca || !marca->isValid() || *marca <= zeroDateTime())
        return std::nullopt;
    return marca;
}

bool MarcasSincronizacao::inserirSeFaltar(qint64 empresa)
{
    const QVariant existe = db_.scalar(QStringLiteral("select 1 from config where empresa_idpk = :empresa"),
                                       {{QStringLiteral("empresa"), empresa}});
    if (!existe.isNull())
        return false;
    // The insert computes its own key: coalesce(max(codigo), 0) + 1 gives 1 on an empty table and
    // 8 when the largest codigo is 7.
    db_.execute(QStringLiteral("insert into config (codigo, empresa_idpk) "
                               "select coalesce(max(codigo), 0) + 1, :empresa from config"),
                {{QStringLiteral("empresa"), empresa}});
    return true;
}

bool MarcasSincronizacao::garantirLinha(qint64 empresa)
{
    Transaction tx(db_);
    const bool added = inserirSeFaltar(empresa);
    tx.commit();
    return added;
}

void MarcasSincronizacao::gravar(qint64 empresa, const QDateTime& marca)
{
    Transaction tx(db_);
    inserirSeFaltar(empresa);
    db_.execute(
        QStringLiteral("update config set data_ultima_sincronizacao = :marca where empresa_idpk = :empresa"),
        {{QStringLiteral("marca"), storedDateTimeText(marca)}, {QStringLiteral("empresa"), empresa}});
    tx.commit();
}

QDateTime MarcasSincronizacao::novaMarca(TInterno& interno)
{
    QDateTime agora;
    // The service's date is used only when ServidorDados gives an object and its data_hora parses;
    // otherwise agora stays invalid and Clock::now() is used.
    if (const std::optional<Json> answer = interno.ServidorDados(); answer && answer->is_object()) {
        if (auto servico = DateFmt::parseRegional(ObterValorJsonTexto(*answer, "data_hora").trimmed()))
            agora = *servico;
    }
    if (!agora.isValid())
        agora = Clock::now();
    return agora.addSecs(-kMargemSegundos);
}

} // namespace zk::sync

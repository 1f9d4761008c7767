#include "sync/recordrefusals.h"

#include "core/base/errorsink.h"
#include "core/store/database.h"
#include "core/store/databaseerror.h"

#include <sqlite3.h>

namespace zk::sync {

bool RecordRefusals::isLocalRefusal(const std::exception& error)
{
    const auto* database = dynamic_cast<const DatabaseError*>(&error);
    // Without SQLite's code the store's own checks refused the record (no
    // usable key, an unreadable date), as does any conversion outside it.
    if (!database || database->code() == 0)
        return false;
    switch (database->primaryCode()) {
    case SQLITE_MISMATCH: // a key of the wrong type
    case SQLITE_TOOBIG:   // a value past the length limit
        return false;
    case SQLITE_CONSTRAINT:
        // The record itself leaves empty what the table needs; the other
        // constraints (UNIQUE, CHECK, triggers) are the local schema's.
        return database->code() != SQLITE_CONSTRAINT_NOTNULL;
    default:
        return true;
    }
}

bool RecordRefusals::note(const QString& label, const QString& record, const std::exception& error)
{
    if (!isLocalRefusal(error))
        return false;
    const QString why = QString::fromUtf8(error.what());
    const QString what = record.isEmpty() ? QStringLiteral("Registro") : QStringLiteral("Registro ") + record;
    RegistrarExcecao(
        QStringLiteral("%1 recusado pela base local; a marca da empresa fica e ele é buscado de novo: %2")
            .arg(what, why),
        QStringLiteral("EDatabaseError"), label);
    if (count_++ == 0)
        first_ = record.isEmpty() ? why : QStringLiteral("%1: %2").arg(record, why);
    return true;
}

void RecordRefusals::noteOrLog(const QString& label, const QString& record, const std::exception& error)
{
    if (note(label, record, error))
        return;
    const bool store = dynamic_cast<const DatabaseError*>(&error) != nullptr;
    RegistrarExcecao(QString::fromUtf8(error.what()),
                     store ? QStringLiteral("EDatabaseError") : QStringLiteral("EConvertError"), label);
}

QString RecordRefusals::pageUndone(const std::exception& cause)
{
    return QStringLiteral("a base local desfez a página inteira (%1); ela volta na próxima sincronização")
        .arg(QString::fromUtf8(cause.what()));
}

void RecordRefusals::requireTransaction(Database& db, const std::exception& cause)
{
    if (!db.inTransaction())
        throw TransactionEnded(pageUndone(cause).toStdString());
}

RunResult RecordRefusals::result(const QString& where) const
{
    if (count_ == 0)
        return RunResult::done();
    return RunResult::incomplete(
        QStringLiteral("%1: %2 %3 pela base local; o primeiro, %4")
            .arg(where, QString::number(count_),
                 count_ == 1 ? QStringLiteral("registro recusado") : QStringLiteral("registros recusados"),
                 first_));
}

QString RecordRefusals::identify(const char* key, const QString& value)
{
    QString text = value.trimmed();
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        text = text.mid(1, text.size() - 2);
    if (!key || text.isEmpty())
        return {};
    return QStringLiteral("%1 %2").arg(QLatin1String(key), text);
}

} // namespace zk::sync

/*
 * Scoped write units over a Database. Each Transaction takes the connection lock and then issues
 * BEGIN, or a uniquely named SAVEPOINT when a transaction is already open. Its destructor rolls
 * back whatever commit did not end. ForeignKeysOff likewise holds the lock while enforcement is
 * off, and turns enforcement on again when destroyed.
 */
#include "core/store/transaction.h"

#include <atomic>

namespace zk {

namespace {
std::atomic<int> savepointCounter{0};
}

Transaction::Transaction(Database& db, Kind kind) : db_(db), lock_(db.lock())
{
    if (db_.inTransaction()) {
        // Names come from one process-wide counter, so no two nested savepoints share a name: the
        // first is zk_sp_1, the next zk_sp_2.
        savepoint_ = QStringLiteral("zk_sp_%1").arg(++savepointCounter);
        db_.execute(QStringLiteral("SAVEPOINT ") + savepoint_);
    } else {
        db_.execute(kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    }
    active_ = true;
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    if (!active_)
        throw DatabaseError(QStringLiteral("The transaction is no longer active"));
    if (savepoint_.isEmpty())
        db_.execute(QStringLiteral("COMMIT"));
    else
        db_.execute(QStringLiteral("RELEASE ") + savepoint_);
    // Cleared only after the statement succeeds. A failing COMMIT leaves the object active, so the
    // destructor still rolls it back.
    active_ = false;
}

void Transaction::rollback() noexcept
{
    if (!active_)
        return;
    // Cleared before the attempt, so a failed undo is never tried a second time by the destructor.
    active_ = false;
    try {
        if (savepoint_.isEmpty()) {
            if (db_.inTransaction())
                db_.execute(QStringLiteral("ROLLBACK"));
        } else {
            db_.execute(QStringLiteral("ROLLBACK TO ") + savepoint_);
            db_.execute(QStringLiteral("RELEASE ") + savepoint_);
        }
    } catch (...) {
        // The connection may already have rolled back (or closed): nothing
        // is left to undo.
    }
}

ForeignKeysOff::ForeignKeysOff(Database& db) : db_(db), lock_(db.lock())
{
    if (db_.inTransaction())
        throw DatabaseError(QStringLiteral("Foreign keys cannot be switched inside a transaction"));
    db_.execute(QStringLiteral("PRAGMA foreign_keys = off"));
}

ForeignKeysOff::~ForeignKeysOff()
{
    try {
        db_.execute(QStringLiteral("PRAGMA foreign_keys = on"));
    } catch (...) {
        // A closed connection switches them on again when it reopens.
    }
}

} // namespace zk

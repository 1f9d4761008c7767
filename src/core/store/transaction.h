#pragma once
// Write units. A Transaction holds the connection lock for its whole life so
// no other thread's statements slip into it; it rolls back unless committed.
// Inside another transaction it becomes a savepoint of that one.
#include "core/store/database.h"

namespace zk {

class Transaction
{
public:
    enum class Kind
    {
        Immediate,
        Deferred
    };

    explicit Transaction(Database& db, Kind kind = Kind::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback() noexcept;
    bool active() const { return active_; }

private:
    Database& db_;
    Database::Lock lock_;
    QString savepoint_;
    bool active_ = false;
};

// Switches foreign-key enforcement off for the connection while it lives (the
// mirrored tables are written in any order, and empresa refers to a table the
// schema does not create), holding the connection lock so no other thread's
// write runs with the wrong setting. SQLite ignores the switch inside a
// transaction, so it must be created outside one (it throws otherwise).
class ForeignKeysOff
{
public:
    explicit ForeignKeysOff(Database& db);
    ~ForeignKeysOff();
    ForeignKeysOff(const ForeignKeysOff&) = delete;
    ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

private:
    Database& db_;
    Database::Lock lock_;
};

} // namespace zk

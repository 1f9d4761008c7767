#pragma once
// The records of a download run that could not be stored, told apart by what
// refused them, and what each kind means for the run's mark.
//
// - A bad record: the service sent what cannot be stored as it stands (no
//   usable key or a key of the wrong type, a date that does not read, a value
//   past SQLite's length limit, null where the table needs a value). Sent
//   again it fails again, so the caller logs it and skips it for good and the
//   run stays complete: one bad record must not stop every later run.
// - A refused record: the local database refused a record it could hold (a
//   UNIQUE index, CHECK or trigger of the local schema, a full disk, an I/O
//   error, no memory, the file busy, locked or read-only). The cause lies on
//   this machine and may go, so the record is logged with its key and
//   SQLite's reason, the records around it are still stored, and the run
//   ends incomplete: the company's mark stays and the next run fetches the
//   same changes again (upserts and the queue's duplicate rule make a second
//   pass harmless). A refusal that never goes holds the mark for as long as
//   it lasts, and every run logs it again under its record.
//
// Example: product 42, changed at 09:00, meets a UNIQUE index on its
// description that a script of the service added and another local row
// already fills. The other products of its page are stored, the company's
// mark stays at 08:00, and every run asks again for the products changed
// since 08:00, until the clashing row or the index goes; that run stores
// product 42 and moves the mark.
//
// SQLite ends the whole transaction by itself on some failures (a full disk,
// an I/O error, no memory, an interrupt, a conflict under ON CONFLICT
// ROLLBACK): everything the page wrote is undone, and a statement run after
// it would commit on its own, outside the page. A writer therefore looks at
// the connection after every failure and ends the page there (see
// TransactionEnded).
#include "sync/clientbase.h"

#include <QString>
#include <exception>
#include <stdexcept>

namespace zk::sync {

// Thrown out of a page whose transaction SQLite ended by itself: nothing of
// the page holds, and the refused record that ended it is already logged.
class TransactionEnded : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class RecordRefusals
{
public:
    // Whether error is the local database's refusal of a record it could
    // hold, rather than a bad record of the service (see above).
    static bool isLocalRefusal(const std::exception& error);

    // When error is a refusal of the local database: logs it under label,
    // naming the record (its key, as "pro_idpk 42"; may be empty), counts it
    // and returns true. A bad record gives false and is left for the caller
    // to log as it always has.
    bool note(const QString& label, const QString& record, const std::exception& error);
    // note(), and a bad record logged under label as a database error or, when
    // the store never saw it, a conversion error.
    void noteOrLog(const QString& label, const QString& record, const std::exception& error);

    // Throws TransactionEnded, naming cause, when db is no longer inside a
    // transaction: call it after any failure inside a page.
    static void requireTransaction(Database& db, const std::exception& cause);
    // The reason a page ends when its transaction was ended by SQLite.
    static QString pageUndone(const std::exception& cause);

    int count() const { return count_; }
    // Done when nothing was refused; otherwise incomplete, with the count
    // and the first refused record and its reason, after where.
    RunResult result(const QString& where) const;
    void clear() { *this = RecordRefusals(); }

    // "key value" of a record, the value without its JSON quotes; empty when
    // the record has no such member.
    static QString identify(const char* key, const QString& value);

private:
    int count_ = 0;
    QString first_; // the first refused record and its reason
};

} // namespace zk::sync

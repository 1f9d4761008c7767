#pragma once
// The records of a download run that could not be stored, told apart by what
// refused them, and what each kind means for the run's mark.
//
// - A bad record: the service sent what cannot be stored as it stands (no
//   usable key or a key of the wrong type, a date that does not read, a value
//   past SQLite's length limit, null sent where the table needs a value, or
//   no value for a column the program's table requires without default). Sent
//   again it fails again, so the caller logs it and skips it for good and the
//   run stays complete: one bad record must not stop every later run.
// - A refused record: the local database refused a record it could hold (a
//   UNIQUE index, CHECK or trigger of the local schema; a NOT NULL column
//   the record does not carry that the program's table gives a default or
//   does not make at all, so a script dropped the default or added the
//   column; a full disk, an I/O error, no memory, the file busy, locked or
//   read-only). The cause lies on
//   this machine and may go, so the record is logged with its key and
//   SQLite's reason, the records around it are still stored, and the run
//   ends incomplete. It is never lost, in one of two ways:
//   - kept: a top-level record of a download that can store it again from
//     its own text (DownloadClient) has that text kept in the local table
//     registro_recusado. Every later run that calls the download stores the
//     kept records again, and the orchestrator calls it while it holds any,
//     so the company's mark may move past them: each run fetches only what
//     changed since the last one, however long the refusal lasts. A newer
//     version of the record that arrives replaces the kept text, and one
//     that is stored ends its keeping.
//   - fetched again: any other (a nested record, a queued document, a
//     deletion, a template) keeps the company's mark where it was, and the
//     next run fetches the same changes again (upserts and the queue's
//     duplicate rule make a second pass harmless).
//   Either way registro_recusado remembers what the log said of it, so a
//   refusal that lasts is logged once, and again only when its cause or the
//   record's text changes; it survives a restart. The screen reads it to say
//   that the synchronization is incomplete, and why.
//
// Example: product 42, changed at 09:00, meets a UNIQUE index on its
// description that a script of the service added and another local row
// already fills. The other products of its page are stored, product 42 is
// logged once and kept, and the company's mark moves to the run's new mark.
// Every later run asks for the products changed since its own mark and
// stores product 42 again from its kept text, without a log row, until the
// clashing row or the index goes; that run stores it and forgets it.
//
// SQLite ends the whole transaction by itself on some failures (a full disk,
// an I/O error, no memory, an interrupt, a conflict under ON CONFLICT
// ROLLBACK): everything the page wrote is undone, the memory of its refusals
// included, and a statement run after it would commit on its own, outside
// the page. A writer therefore looks at the connection after every failure
// and ends the page there (see TransactionEnded).
#include "sync/clientbase.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zk::sync {

// Thrown out of a page whose transaction SQLite ended by itself: nothing of
// the page holds, and the refused record that ended it is already logged.
class TransactionEnded : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What registro_recusado holds of a company's refused records. Every call
// runs on the connection it is given; writes belong inside the caller's
// transaction (the page's), reads work on a file that lacks the table.
class KeptRefusals
{
public:
    struct Entry
    {
        QString label;   // the log label of the download that refused it
        QString record;  // its key, as "pro_idpk 42"
        QString table;   // kept: the local table its download stores it in; empty when fetched again
        QString cause;   // SQLite's reason
        QString content; // the record's JSON text (kept: what is stored again)
    };
    static std::optional<Entry> find(Database& db, qint64 company, const QString& label,
                                     const QString& record);
    // Creates the table when the file lacks it.
    static void remember(Database& db, qint64 company, const Entry& entry);
    static void forget(Database& db, qint64 company, const QString& label, const QString& record);
    // The kept records of a download, in the order they were first refused.
    static std::vector<Entry> kept(Database& db, qint64 company, const QString& label);
    // The local tables that hold kept records of the company.
    static QStringList keptTables(Database& db, qint64 company);
    // Forgets the kept record of table whose key is key (its value).
    static void forgetDeleted(Database& db, qint64 company, const QString& table, const QString& key);
    // Forgets the company's records that are fetched again: a complete run
    // stored every one of them.
    static void forgetFetched(Database& db, qint64 company);
    // How many records of the company are remembered, and the first one.
    struct Summary
    {
        int count = 0;
        QString first; // "pro_idpk 42: UNIQUE constraint failed: ..."
    };
    static Summary summary(Database& db, qint64 company);
    static constexpr const char* kTabela = "registro_recusado";
};

class RecordRefusals
{
public:
    RecordRefusals() = default;
    // Refusals of company's records (its id as text; not a key: nothing
    // remembered) are remembered on db.
    RecordRefusals(Database& db, const QString& company);

    // Whether error is the local database's refusal of a record it could
    // hold, rather than a bad record of the service (see above). carried
    // tells whether the record holds a member (the column that a NOT NULL
    // failure names); without it such a failure is the record's.
    static bool isLocalRefusal(const std::exception& error,
                               const std::function<bool(const QString& column)>& carried = {});

    // What note() knows of the record besides its key (all may be empty).
    struct Record
    {
        QString content; // its JSON text: a new one is logged again
        QString table;   // set when the caller stores it again from content (kept)
        std::function<bool(const QString& column)> carried; // see isLocalRefusal
    };
    // When error is a refusal of the local database: logs it under label,
    // naming the record (its key, as "pro_idpk 42"; may be empty), unless an
    // earlier run logged it under the same cause and text; remembers it,
    // counts it and returns true. A bad record gives false and is left for
    // the caller to log as it always has.
    bool note(const QString& label, const QString& record, const std::exception& error,
              const Record& about = {});
    // note(), and a bad record logged under label as a database error or, when
    // the store never saw it, a conversion error.
    void noteOrLog(const QString& label, const QString& record, const std::exception& error,
                   const Record& about = {});

    // Throws TransactionEnded, naming cause, when db is no longer inside a
    // transaction: call it after any failure inside a page.
    static void requireTransaction(Database& db, const std::exception& cause);
    // The reason a page ends when its transaction was ended by SQLite.
    static QString pageUndone(const std::exception& cause);

    int count() const { return count_; }
    // Whether record was noted since the last clear().
    bool noted(const QString& record) const { return notedRecords_.contains(record); }
    // Done when nothing was refused; otherwise incomplete, with the count
    // and the first refused record and its reason, after where; kept when
    // every refused record was kept, known when none was logged anew.
    RunResult result(const QString& where) const;
    // Forgets the refusals counted, not the database and company.
    void clear();

    // "2 registros recusados pela base local; o primeiro, " and first.
    static QString describe(int count, const QString& first);
    // "key value" of a record, the value without its JSON quotes; empty when
    // the record has no such member.
    static QString identify(const char* key, const QString& value);

private:
    Database* db_ = nullptr;
    qint64 company_ = 0;
    int count_ = 0;
    int kept_ = 0;   // of count_, those kept to be stored again
    int logged_ = 0; // of count_, those logged by this run
    QString first_;  // the first refused record and its reason
    QSet<QString> notedRecords_;
};

} // namespace zk::sync

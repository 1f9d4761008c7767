#pragma once
// A connection to one SQLite file.
//
// The connection opens on first use (running the before- and after-connect
// steps its owner gives it), sets the pragmas every connection of the program
// uses (WAL journal, synchronous NORMAL, a 10 s busy time-out, foreign keys on)
// and can be closed at any time: the next use opens it again. SQLite itself
// serializes calls on a connection; lock() is for callers that need several
// statements to run as one unit (a transaction, foreign keys off around
// writes, a key allocation followed by its insert).
//
// Every connection registers itself under its file, so that the file can be
// deleted or rebuilt only after every connection open on it has been closed
// (see ExclusiveFileUse).
#include "core/store/connectionmutex.h"
#include "core/store/databaseerror.h"
#include "core/store/params.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>

struct sqlite3;

namespace zk {

class Statement;

class Database
{
public:
    using Step = std::function<void(Database&)>;
    using Lock = std::unique_lock<ConnectionMutex>;

    // beforeConnect runs before the file is opened (it may create the file or
    // its folder); afterConnect runs once the connection is usable (it may
    // create tables). An exception from either fails the connection attempt.
    struct Hooks
    {
        Step beforeConnect;
        Step afterConnect;
        // Called once when opening fails because the file is damaged or is not
        // a database (the connection is closed by then); it may move the file
        // away. The connection is then attempted once more.
        std::function<void(Database&, const DatabaseError&)> onBrokenFile;
    };

    enum class Mode
    {
        ReadWrite,
        // Read-only, no pragmas, and schema entries that do not parse are
        // skipped: for reading what can still be read from a damaged file.
        Salvage,
    };

    explicit Database(const QString& path, Hooks hooks = {}, Mode mode = Mode::ReadWrite);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file as given, and as the registry knows it (absolute, cleaned).
    const QString& path() const { return path_; }
    const QString& absolutePath() const { return absolutePath_; }
    // Changes the file; closes the connection when it was open.
    void setPath(const QString& path);

    // Connects now unless connected. Throws DatabaseError.
    void open();
    // Finalizes this connection's statements and closes it. Never throws.
    void close() noexcept;
    bool isOpen() const { return state_.load() == State::Open; }

    // The raw handle, connecting first when needed. Use it only while
    // holding lock(): another thread may close the connection otherwise.
    sqlite3* handle();

    // The connection lock: hold it for units of several statements. The
    // connection is opened first, so a thread never waits for a rebuild of
    // the file while holding the lock.
    Lock lock()
    {
        handle();
        return Lock(mutex_);
    }
    ConnectionMutex& mutex() { return mutex_; }

    // Runs one statement (a text with more than one is refused) and returns
    // the number of rows it changed.
    int execute(const QString& sql, const Params& params = {});
    // The first column of the first row, or a null QVariant without rows.
    QVariant scalar(const QString& sql, const Params& params = {});

    qint64 lastInsertRowId();
    bool inTransaction();
    // Names of the tables in sqlite_master, in its order.
    QStringList tableNames();

    // Throws DatabaseError with SQLite's message for result code rc.
    [[noreturn]] void raise(int rc, const QString& context = {});

    // Number of connections of this process currently open on file.
    static int openConnectionCount(const QString& file);

private:
    friend class Statement;
    friend class ExclusiveFileUse;
    enum class State
    {
        Closed,
        Opening,
        Open
    };

    void connectLocked();
    void openFileLocked();
    void registerStatement(Statement* s);
    void unregisterStatement(Statement* s);

    QString path_;
    QString absolutePath_;
    Hooks hooks_;
    Mode mode_;
    sqlite3* db_ = nullptr;
    std::atomic<State> state_{State::Closed};
    ConnectionMutex mutex_;
    std::set<Statement*> statements_;
};

// Closes every connection of this process open on a file and keeps them from
// opening again from other threads until it is destroyed, so the file can be
// deleted, replaced or copied safely. The thread holding it may still open
// connections on the file (to rebuild it).
class ExclusiveFileUse
{
public:
    explicit ExclusiveFileUse(const QString& file);
    ~ExclusiveFileUse();
    ExclusiveFileUse(const ExclusiveFileUse&) = delete;
    ExclusiveFileUse& operator=(const ExclusiveFileUse&) = delete;

private:
    QString file_;
};

// Binds every value of params to the statement by name.
void bindParams(Statement& st, const Params& params);

} // namespace zk

/*
 * Implements the SQLite connection: it opens lazily under its recursive lock, runs the owner's
 * hooks around the open, retries once after a damaged-file hook, and throws DatabaseError built
 * from SQLite's messages. A process-wide registry, guarded by one mutex, maps each normalized file
 * path to the connections on it and to the thread holding the file exclusively. ExclusiveFileUse
 * records a hold and closes the open connections, while connectLocked waits on the registry's
 * condition variable until no other thread holds the file.
 */
#include "core/store/database.h"

#include "core/store/statement.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace zk {

bool DatabaseError::isBrokenFile() const
{
    // Masking to the primary code makes the extended variants of these two codes count as well.
    return primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB;
}

bool DatabaseError::isDiskFull() const
{
    if (primaryCode() == SQLITE_FULL)
        return true;
    // An I/O error counts only when the operating system reported running out of space or quota.
    return primaryCode() == SQLITE_IOERR && (systemErrno_ == ENOSPC || systemErrno_ == EDQUOT);
}

namespace {

// Which connections are registered on which file, and which files are held
// for exclusive use by a thread.
struct Registry
{
    std::mutex mutex;
    std::condition_variable released;
    std::multimap<QString, Database*> connections;
    // Per file: the thread holding it and how many ExclusiveFileUse objects that thread has nested
    // on it.
    std::map<QString, std::pair<std::thread::id, int>> holds;
};

Registry& registry()
{
    static Registry r;
    return r;
}

QString normalizedPath(const QString& path)
{
    // An empty path stays empty, so every connection without a file shares the empty key.
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void addToRegistry(const QString& file, Database* db)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.connections.emplace(file, db);
}

void removeFromRegistry(const QString& file, Database* db)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto [first, last] = r.connections.equal_range(file);
    for (auto it = first; it != last; ++it) {
        if (it->second == db) {
            r.connections.erase(it);
            return;
        }
    }
}

// Pragmas every connection sets, in this order. synchronous NORMAL (not OFF)
// keeps the WAL file consistent after a power loss.
constexpr const char* kPragmas[] = {
    "PRAGMA cache_size = 10000", "PRAGMA locking_mode = NORMAL", "PRAGMA synchronous = NORMAL",
    "PRAGMA journal_mode = WAL", "PRAGMA foreign_keys = ON",
};

constexpr int kBusyTimeoutMs = 10000;

void setPersistentJournal(sqlite3* db, bool keep)
{
    int flag = keep ? 1 : 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
}

} // namespace

Database::Database(const QString& path, Hooks hooks, Mode mode)
    : path_(path), absolutePath_(normalizedPath(path)), hooks_(std::move(hooks)), mode_(mode)
{
    addToRegistry(absolutePath_, this);
}

Database::~Database()
{
    close();
    removeFromRegistry(absolutePath_, this);
}

void Database::setPath(const QString& path)
{
    Lock lock(mutex_);
    close();
    removeFromRegistry(absolutePath_, this);
    path_ = path;
    absolutePath_ = normalizedPath(path);
    addToRegistry(absolutePath_, this);
}

void Database::open()
{
    Lock lock(mutex_);
    if (state_.load() != State::Open)
        connectLocked();
}

void Database::connectLocked()
{
    // Reached when a hook running during the open uses this same connection: the recursive lock
    // lets that thread in, and this state check stops the recursion.
    if (state_.load() == State::Opening)
        throw DatabaseError(
            QStringLiteral("The connection to %1 was used while it was being opened").arg(path_));
    if (path_.isEmpty())
        throw DatabaseError(QStringLiteral("The connection has no database file"));
    auto& r = registry();
    for (;;) {
        {
            std::unique_lock rl(r.mutex);
            auto it = r.holds.find(absolutePath_);
            // A hold by the calling thread does not block it, so the thread rebuilding the file
            // can reopen connections on it.
            if (it == r.holds.end() || it->second.first == std::this_thread::get_id()) {
                state_ = State::Opening;
                break;
            }
        }
        // The file is being deleted or rebuilt by another thread. Wait for it
        // outside this connection's lock, which that thread may need; a
        // caller that holds the lock itself cannot wait and gets SQLITE_BUSY.
        if (mutex_.depthHeldByMe() > 1)
            throw DatabaseError(QStringLiteral("The database is being rebuilt; try again"), SQLITE_BUSY);
        // Here the depth is exactly one, so this releases the lock completely and lets the holding
        // thread close this connection.
        mutex_.unlock();
        {
            std::unique_lock rl(r.mutex);
            r.released.wait(rl, [&] {
                auto it = r.holds.find(absolutePath_);
                return it == r.holds.end() || it->second.first == std::this_thread::get_id();
            });
        }
        mutex_.lock();
        // Another thread may have opened the connection while this one waited; otherwise the loop
        // checks the holds again.
        if (state_.load() == State::Open)
            return;
    }
    try {
        openFileLocked();
    } catch (const DatabaseError& e) {
        // Closing first releases the damaged file before the hook moves it aside.
        close();
        if (!e.isBrokenFile() || !hooks_.onBrokenFile)
            throw;
        hooks_.onBrokenFile(*this, e);
        // close set the state to Closed; it goes back to Opening for the single retry, and a
        // failure of that retry is thrown as is.
        state_ = State::Opening;
        try {
            openFileLocked();
        } catch (...) {
            close();
            throw;
        }
    } catch (...) {
        close();
        throw;
    }
}

void Database::openFileLocked()
{
    if (hooks_.beforeConnect)
        hooks_.beforeConnect(*this);
    const QByteArray file = path_.toUtf8();
    // Salvage never creates the file; both modes open it in serialized threading mode.
    const int flags = mode_ == Mode::Salvage
                          ? SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX
                          : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK)
        raise(rc, QStringLiteral("Opening %1").arg(path_));
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // SQLite deletes the -wal and -shm files when the last connection closes,
    // also after an open that failed on a damaged file: they may hold the
    // newest pages, so they stay until the file has proved usable.
    setPersistentJournal(db_, true);
    if (mode_ == Mode::Salvage) {
        rc = sqlite3_exec(db_, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            raise(rc, QStringLiteral("Opening %1").arg(path_));
    } else {
        for (const char* pragma : kPragmas) {
            rc = sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                raise(rc, QStringLiteral("Opening %1").arg(path_));
        }
    }
    setPersistentJournal(db_, mode_ == Mode::Salvage);
    // Open is set before afterConnect, so statements the hook runs take handle()'s fast path
    // instead of tripping the Opening check.
    state_ = State::Open;
    if (hooks_.afterConnect)
        hooks_.afterConnect(*this);
}

void Database::close() noexcept
{
    Lock lock(mutex_);
    // Each live statement is finalized through finalizeByConnection before the handle goes.
    for (Statement* s : statements_)
        s->finalizeByConnection();
    statements_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    state_ = State::Closed;
}

sqlite3* Database::handle()
{
    // Fast path without the lock; the state is checked again under the lock, since another thread
    // may have opened or closed the connection meanwhile.
    if (state_.load() == State::Open && db_)
        return db_;
    Lock lock(mutex_);
    if (state_.load() != State::Open)
        connectLocked();
    return db_;
}

void Database::raise(int rc, const QString& context)
{
    QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The connection's message can describe an earlier error, so when the connection reports OK or
    // gives no text, the generic text for rc is used.
    if (message.isEmpty() || (db_ && sqlite3_errcode(db_) == SQLITE_OK))
        message = QString::fromUtf8(sqlite3_errstr(rc));
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    throw DatabaseError(message, rc, db_ ? sqlite3_system_errno(db_) : 0);
}

int Database::execute(const QString& sql, const Params& params)
{
    Lock lock = this->lock();
    Statement st(*this, sql);
    bindParams(st, params);
    return st.execute();
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    Lock lock = this->lock();
    Statement st(*this, sql);
    bindParams(st, params);
    // step returns false when there is no row; a statement that returns no columns also gives a
    // null QVariant.
    if (!st.step() || st.columnCount() == 0)
        return {};
    QVariant v = st.value(0);
    st.reset();
    return v;
}

qint64 Database::lastInsertRowId()
{
    Lock lock = this->lock();
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

bool Database::inTransaction()
{
    Lock lock = this->lock();
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

QStringList Database::tableNames()
{
    Lock lock = this->lock();
    Statement st(*this, std::string_view("select name from sqlite_master where (type = 'table')"));
    QStringList names;
    while (st.step())
        names << st.columnText(0);
    return names;
}

int Database::openConnectionCount(const QString& file)
{
    const QString key = normalizedPath(file);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    int n = 0;
    auto [first, last] = r.connections.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second->state_.load() != State::Closed)
            ++n;
    return n;
}

void Database::registerStatement(Statement* s)
{
    Lock lock(mutex_);
    statements_.insert(s);
}

void Database::unregisterStatement(Statement* s)
{
    Lock lock(mutex_);
    statements_.erase(s);
}

ExclusiveFileUse::ExclusiveFileUse(const QString& file) : file_(normalizedPath(file))
{
    auto& r = registry();
    std::vector<Database*> toClose;
    {
        std::unique_lock rl(r.mutex);
        // Wait for another thread's hold on the same file to end first.
        r.released.wait(rl, [&] {
            auto it = r.holds.find(file_);
            // A second ExclusiveFileUse on the same thread does not wait and only raises the
            // count.
            return it == r.holds.end() || it->second.first == std::this_thread::get_id();
        });
        auto& hold = r.holds[file_];
        hold.first = std::this_thread::get_id();
        ++hold.second;
        auto [first, last] = r.connections.equal_range(file_);
        // Connections are collected under the registry lock but closed only after it is released,
        // since close takes each connection's own lock.
        for (auto it = first; it != last; ++it)
            if (it->second->state_.load() != Database::State::Closed)
                toClose.push_back(it->second);
    }
    // One connection lock at a time, so a thread that holds one connection
    // and waits for another cannot deadlock with us.
    for (Database* db : toClose)
        db->close();
}

ExclusiveFileUse::~ExclusiveFileUse()
{
    auto& r = registry();
    {
        std::lock_guard rl(r.mutex);
        auto it = r.holds.find(file_);
        // The hold ends when the thread's last nested ExclusiveFileUse on the file is destroyed.
        if (it != r.holds.end() && --it->second.second <= 0)
            r.holds.erase(it);
    }
    // Waking every waiter lets both blocked connectLocked calls and blocked ExclusiveFileUse
    // constructors check the holds again.
    r.released.notify_all();
}

void bindParams(Statement& st, const Params& params)
{
    for (const auto& [name, value] : params)
        st.bind(name, value);
}

} // namespace zk

/*
 * Wraps one SQLite prepared statement tied to a Database. The constructor prepares exactly one
 * statement from UTF-8 text under the connection's lock and registers it with the connection. The
 * bind calls fill its parameters, step or execute run it, and the column readers convert the
 * current row. When the connection closes it calls finalizeByConnection, after which every call
 * through live() throws. An empty text leaves a null handle, which the runners and counters treat
 * as having no rows or parameters.
 */
#include "core/store/statement.h"

#include "core/store/database.h"
#include "core/store/storeddates.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cctype>
#include <sqlite3.h>

namespace zk {

namespace {

// Skips only whitespace and semicolons; comments are left to sqlite3_prepare_v2, which passes over
// them and reports no statement with its tail moved.
std::string_view skipBlanks(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ';'))
        ++i;
    return s.substr(i);
}

// Drops one leading ':', '@' or '$', the prefixes SQLite gives named parameters, so a name works
// with or without it.
QString withoutColon(const QString& name)
{
    if (name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) ||
        name.startsWith(QLatin1Char('$')))
        return name.mid(1);
    return name;
}

// SQLite stops reading at a NUL character: the text after it can never be
// read, and asking again would return the same place for ever.
[[noreturn]] void throwStalledAt(std::string_view whole, std::string_view rest)
{
    // The offset counts from the start of the whole UTF-8 text the caller passed.
    const auto offset = static_cast<qsizetype>(rest.data() - whole.data());
    const QString what = !rest.empty() && rest.front() == '\0' ? QStringLiteral("a NUL character")
                                                               : QStringLiteral("text SQLite cannot read");
    throw DatabaseError(QStringLiteral("The SQL text holds %1 at byte %2").arg(what).arg(offset),
                        SQLITE_ERROR);
}

} // namespace

Statement::Statement(Database& db, const QString& sql) : db_(&db)
{
    const QByteArray utf8 = sql.toUtf8();
    prepare(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

Statement::Statement(Database& db, std::string_view sqlUtf8) : db_(&db)
{
    prepare(sqlUtf8);
}

// When finalized_ is set, the connection has already finalized the handle, and finalizing it again
// would free it twice. Otherwise the statement unregisters under the mutex, so the connection
// cannot finalize it at the same moment.
Statement::~Statement()
{
    if (!finalized_) {
        Database::Lock lock(db_->mutex_);
        db_->unregisterStatement(this);
        if (stmt_)
            sqlite3_finalize(stmt_);
    }
}

void Statement::prepare(std::string_view sql)
{
    Database::Lock lock = db_->lock();
    sqlite3* h = db_->db_ ? db_->db_ : db_->handle();
    std::string_view rest = sql;
    // Blanks, comments and empty statements before the statement are skipped.
    while (!stmt_ && !skipBlanks(rest).empty()) {
        const char* tail = nullptr;
        // Each call compiles the first statement in rest and sets tail past it. A text of only
        // comments or semicolons yields a null statement with the tail moved, and the loop
        // continues from there.
        int rc = sqlite3_prepare_v2(h, rest.data(), static_cast<int>(rest.size()), &stmt_, &tail);
        if (rc != SQLITE_OK)
            db_->raise(rc);
        // No statement and a tail that did not move means SQLite can read no further, so the loop
        // would never end.
        if (!stmt_ && tail == rest.data())
            throwStalledAt(sql, rest);
        rest = rest.substr(static_cast<size_t>(tail - rest.data()));
    }
    // Anything but blanks and comments after it is a second statement.
    while (!skipBlanks(rest).empty()) {
        sqlite3_stmt* extra = nullptr;
        const char* tail = nullptr;
        // Preparing the rest is how a second statement is found. A statement that compiles, or
        // text that fails to compile, is refused, and both handles are finalized before the throw.
        int rc = sqlite3_prepare_v2(h, rest.data(), static_cast<int>(rest.size()), &extra, &tail);
        if (extra || rc != SQLITE_OK) {
            sqlite3_finalize(extra);
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw DatabaseError(QStringLiteral("Only one SQL statement may be run at a time"), SQLITE_MISUSE);
        }
        // stmt_ is finalized here because the destructor never runs for an object whose
        // constructor threw.
        if (tail == rest.data()) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throwStalledAt(sql, rest);
        }
        rest = rest.substr(static_cast<size_t>(tail - rest.data()));
    }
    // Registration happens only after a successful prepare, so the connection tracks each handle
    // it must finalize on close, an empty one included.
    db_->registerStatement(this);
}

// The connection calls this when it closes. finalized_ makes later calls throw and stops the
// destructor from finalizing or unregistering.
void Statement::finalizeByConnection() noexcept
{
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    finalized_ = true;
}

sqlite3_stmt* Statement::live() const
{
    if (finalized_)
        throw DatabaseError(QStringLiteral("The statement was closed with its connection"), SQLITE_MISUSE);
    // Null here means an empty statement, not a closed one; the callers that can meet it check for
    // null.
    return stmt_;
}

void Statement::check(int rc, const char* what)
{
    if (rc != SQLITE_OK)
        db_->raise(rc, QString::fromLatin1(what));
}

int Statement::parameterCount() const
{
    sqlite3_stmt* s = live();
    return s ? sqlite3_bind_parameter_count(s) : 0;
}

int Statement::parameterIndex(const QString& name) const
{
    sqlite3_stmt* s = live();
    if (!s)
        return 0;
    const QString bare = withoutColon(name);
    // sqlite3_bind_parameter_index needs the prefix, so each one is tried in turn. "cliente" and
    // ":cliente" are both looked up as ":cliente", then "@cliente", then "$cliente", and the first
    // match wins.
    for (const char* prefix : {":", "@", "$"}) {
        const QByteArray full = QByteArray(prefix) + bare.toUtf8();
        if (int i = sqlite3_bind_parameter_index(s, full.constData()))
            return i;
    }
    return 0;
}

QString Statement::parameterName(int index) const
{
    sqlite3_stmt* s = live();
    const char* n = s ? sqlite3_bind_parameter_name(s, index) : nullptr;
    return n ? withoutColon(QString::fromUtf8(n)) : QString();
}

void Statement::bindNull(int index)
{
    check(sqlite3_bind_null(live(), index), "Binding a parameter");
}

void Statement::bindInt64(int index, qint64 value)
{
    check(sqlite3_bind_int64(live(), index, value), "Binding a parameter");
}

void Statement::bindDouble(int index, double value)
{
    check(sqlite3_bind_double(live(), index, value), "Binding a parameter");
}

void Statement::bindText(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary UTF-8 array may be freed once
    // the call returns.
    check(sqlite3_bind_text64(live(), index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8),
          "Binding a parameter");
}

void Statement::bindText(int index, std::string_view utf8)
{
    check(sqlite3_bind_text64(live(), index, utf8.data(), static_cast<sqlite3_uint64>(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8),
          "Binding a parameter");
}

void Statement::bindBlob(int index, const QByteArray& value)
{
    check(sqlite3_bind_blob64(live(), index, value.constData(), static_cast<sqlite3_uint64>(value.size()),
                              SQLITE_TRANSIENT),
          "Binding a parameter");
}

void Statement::bind(int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        // SQLite has no boolean class, so true and false are stored as the integers 1 and 0.
        bindInt64(index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        bindInt64(index, value.toLongLong());
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        bindInt64(index, static_cast<qint64>(value.toULongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        bindDouble(index, value.toDouble());
        break;
    case QMetaType::QByteArray:
        bindBlob(index, value.toByteArray());
        break;
    // Dates and times bind as the stored text, so they compare and sort as text like the column's
    // other values.
    case QMetaType::QDateTime:
        bindText(index, storedDateTimeText(value.toDateTime()));
        break;
    case QMetaType::QDate:
        bindText(index, storedDateText(value.toDate()));
        break;
    case QMetaType::QTime:
        bindText(index, storedTimeText(value.toTime()));
        break;
    default:
        bindText(index, value.toString());
        break;
    }
}

void Statement::bind(const QString& name, const QVariant& value)
{
    const int i = parameterIndex(name);
    // SQLite numbers parameters from 1, so 0 means the name is absent.
    if (i == 0)
        throw DatabaseError(QStringLiteral("The statement has no parameter named %1").arg(name));
    bind(i, value);
}

void Statement::clearBindings()
{
    if (sqlite3_stmt* s = live())
        sqlite3_clear_bindings(s);
}

bool Statement::step()
{
    // The lock spans the step and the reading of its error, so another statement on the connection
    // cannot overwrite the message in between.
    Database::Lock lock(db_->mutex_);
    sqlite3_stmt* s = live();
    if (!s)
        return false;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message and system errno are read before sqlite3_reset, which leaves the statement ready
    // to run again after the throw. A plain SQLITE_ERROR is replaced by its extended code.
    QString message = QString::fromUtf8(sqlite3_errmsg(db_->db_));
    const int systemErrno = sqlite3_system_errno(db_->db_);
    sqlite3_reset(s);
    throw DatabaseError(message, rc == SQLITE_ERROR ? sqlite3_extended_errcode(db_->db_) : rc, systemErrno);
}

int Statement::execute()
{
    Database::Lock lock(db_->mutex_);
    sqlite3_stmt* s = live();
    if (!s)
        return 0;
    while (step()) {
    }
    // sqlite3_changes counts the rows changed by the last finished INSERT, UPDATE or DELETE on the
    // connection; the held lock keeps other statements from running before it is read.
    const int changed = sqlite3_changes(db_->db_);
    sqlite3_reset(s);
    return changed;
}

void Statement::reset()
{
    Database::Lock lock(db_->mutex_);
    if (sqlite3_stmt* s = live())
        sqlite3_reset(s);
}

int Statement::columnCount() const
{
    sqlite3_stmt* s = live();
    return s ? sqlite3_column_count(s) : 0;
}

QString Statement::columnName(int col) const
{
    const char* n = sqlite3_column_name(live(), col);
    return n ? QString::fromUtf8(n) : QString();
}

QString Statement::declaredType(int col) const
{
    const char* n = sqlite3_column_decltype(live(), col);
    return n ? QString::fromUtf8(n) : QString();
}

QString Statement::tableName(int col) const
{
    const char* n = sqlite3_column_table_name(live(), col);
    return n ? QString::fromUtf8(n) : QString();
}

QString Statement::originName(int col) const
{
    const char* n = sqlite3_column_origin_name(live(), col);
    return n ? QString::fromUtf8(n) : QString();
}

int Statement::columnType(int col) const
{
    return sqlite3_column_type(live(), col);
}

bool Statement::isNull(int col) const
{
    return columnType(col) == SQLITE_NULL;
}

qint64 Statement::columnInt64(int col) const
{
    return sqlite3_column_int64(live(), col);
}

double Statement::columnDouble(int col) const
{
    return sqlite3_column_double(live(), col);
}

std::string_view Statement::columnTextUtf8(int col) const
{
    sqlite3_stmt* s = live();
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    // sqlite3_column_bytes is called after sqlite3_column_text so that it counts UTF-8 bytes. The
    // view points into SQLite's buffer and lasts only until the next step, reset or finalize.
    const int n = sqlite3_column_bytes(s, col);
    return p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
}

QString Statement::columnText(int col) const
{
    const std::string_view t = columnTextUtf8(col);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

QByteArray Statement::columnBlob(int col) const
{
    sqlite3_stmt* s = live();
    const void* p = sqlite3_column_blob(s, col);
    const int n = sqlite3_column_bytes(s, col);
    // A zero-length blob or a NULL comes back as a null pointer, which gives an empty QByteArray.
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

QVariant Statement::value(int col) const
{
    switch (columnType(col)) {
    case SQLITE_INTEGER:
        // Integers are wrapped as qint64 so that a 64-bit value is never narrowed to int.
        return QVariant::fromValue<qint64>(columnInt64(col));
    case SQLITE_FLOAT:
        return columnDouble(col);
    case SQLITE_TEXT:
        return columnText(col);
    case SQLITE_BLOB:
        return columnBlob(col);
    default:
        return {};
    }
}

} // namespace zk

#pragma once
// One prepared SQL statement. Values are always bound, never written into the
// SQL text. A text holding more than one statement is refused, so a value that
// slipped into SQL text still cannot start a second statement.
//
// A statement belongs to its connection: closing the connection finalizes it
// and any later use throws DatabaseError. Hold the connection's lock() from
// the first step to the last column read when another thread may close the
// connection (a rebuild of the file) meanwhile.
#include "core/store/params.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <string_view>

struct sqlite3_stmt;

namespace zk {

class Database;

class Statement
{
public:
    Statement(Database& db, const QString& sql);
    Statement(Database& db, std::string_view sqlUtf8);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Database& database() const { return *db_; }
    // True when the text held no statement at all (blanks or comments only).
    bool isEmpty() const { return stmt_ == nullptr && !finalized_; }
    // True once its connection was closed: the statement cannot run again.
    bool isFinalized() const { return finalized_; }

    int parameterCount() const;
    // 1-based index of a parameter written ":name" in the SQL; name may be
    // given with or without the ":". 0 when there is none.
    int parameterIndex(const QString& name) const;
    // The parameter's name without its leading ":" (1-based index).
    QString parameterName(int index) const;

    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString& value);
    void bindText(int index, std::string_view utf8);
    void bindBlob(int index, const QByteArray& value);
    // Null/invalid -> NULL, integers and bool -> integer, floating -> real,
    // QByteArray -> blob, QDateTime/QDate/QTime -> the stored date text,
    // anything else -> its text.
    void bind(int index, const QVariant& value);
    // Throws DatabaseError when the statement has no such parameter.
    void bind(const QString& name, const QVariant& value);
    void clearBindings();

    // Runs one step: true when a row is ready.
    bool step();
    // Runs to the end, resets, and returns the number of changed rows.
    int execute();
    // Makes the statement ready to run again (bindings stay).
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    // The declared type of a result column that comes straight from a table
    // column ("VARCHAR(100)"), empty for an expression.
    QString declaredType(int col) const;
    // The table and column a result column comes from, empty for an expression.
    QString tableName(int col) const;
    QString originName(int col) const;

    // SQLite's storage class of the current row's value (SQLITE_INTEGER...).
    int columnType(int col) const;
    bool isNull(int col) const;
    qint64 columnInt64(int col) const;
    double columnDouble(int col) const;
    QString columnText(int col) const;
    std::string_view columnTextUtf8(int col) const;
    QByteArray columnBlob(int col) const;
    // The value with its storage class: qint64, double, QString, QByteArray or null.
    QVariant value(int col) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class Database;
    void prepare(std::string_view sql);
    void finalizeByConnection() noexcept;
    sqlite3_stmt* live() const;
    void check(int rc, const char* what);

    Database* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool finalized_ = false;
};

} // namespace zk

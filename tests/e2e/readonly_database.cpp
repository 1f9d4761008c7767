/*
 * Opens the program's SQLite file read-only for each query and passes the result rows to a
 * callback. readInteger stops after the first row and keeps its first column unless it is NULL;
 * readTexts collects the first column of every row. A missing file, a failed open or a failed
 * prepare give no rows, so both functions then read as "no answer".
 */
#include "readonly_database.h"

#include <QFileInfo>
#include <functional>
#include <sqlite3.h>

namespace zk::test {
namespace {

// Runs `sql` on a read-only connection and hands each row to `row` until it
// returns false.
void eachRow(const QString& databaseFile, const QString& sql, const std::function<bool(sqlite3_stmt*)>& row)
{
    if (!QFileInfo::exists(databaseFile))
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // A locked database is retried for up to 2 s. After that the step reports busy, which ends
        // the rows early.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW && row(statement)) {
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db); // also after a failed open, as SQLite asks
}

} // namespace

std::optional<long long> readInteger(const QString& databaseFile, const QString& sql)
{
    std::optional<long long> value;
    eachRow(databaseFile, sql, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) != SQLITE_NULL)
            value = sqlite3_column_int64(s, 0);
        // Returning false stops eachRow after the first row.
        return false;
    });
    return value;
}

QStringList readTexts(const QString& databaseFile, const QString& sql)
{
    QStringList texts;
    eachRow(databaseFile, sql, [&](sqlite3_stmt* s) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        texts << (text ? QString::fromUtf8(text) : QString());
        return true;
    });
    return texts;
}

} // namespace zk::test

/*
 * Runs SQL on a Database and either keeps the whole result in memory as a RowSet or executes a
 * statement and records its change count. Every run takes the database lock, prepares a Statement,
 * binds params_ and, for results, loadRows builds field definitions from the columns and copies
 * each row. Changes made through RowSet arrive as writeInsert, writeUpdate and writeDelete, which
 * build SQL against the single source table that target() finds and caches until the result is
 * reloaded or closed.
 */
#include "core/store/query.h"

#include "core/store/sqltext.h"
#include "core/store/statement.h"

#include <algorithm>
#include <sqlite3.h>

namespace zk {

Query::Query(Database& db, const QString& sql) : db_(&db), sql_(sql) {}

void Query::setSql(const QString& sql)
{
    close();
    sql_ = sql;
    params_.clear();
}

void Query::setParam(const QString& name, const QVariant& value)
{
    // Names match case-insensitively but literally, so ":id" and "id" are two entries; an existing
    // name keeps its place and takes the new value.
    for (auto& p : params_) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    params_.emplace_back(name, value);
}

void Query::loadRows(Statement& st)
{
    fields_.clear();
    rows_.clear();
    // A new result may come from another table, so the cached target is dropped.
    target_.reset();
    const int n = st.columnCount();
    std::vector<bool> typed(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        FieldDef def;
        def.name = st.columnName(i);
        def.declaredType = st.declaredType(i);
        def.table = st.tableName(i);
        def.column = st.originName(i);
        def.type = fieldTypeFromDeclared(def.declaredType);
        // typed marks columns whose type is settled; an empty declared type means an expression
        // whose type waits for its first non-null value.
        typed[static_cast<size_t>(i)] = !def.declaredType.isEmpty();
        fields_.push_back(def);
    }
    while (st.step()) {
        Row row;
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            QVariant v = st.value(i);
            FieldDef& def = fields_[static_cast<size_t>(i)];
            if (!typed[static_cast<size_t>(i)] && v.isValid()) {
                // An expression column takes its type from its first value.
                switch (st.columnType(i)) {
                // count(*) gives SQLITE_INTEGER and so LargeInt; text and any other storage class
                // give Text.
                case SQLITE_INTEGER:
                    def.type = FieldType::LargeInt;
                    break;
                case SQLITE_FLOAT:
                    def.type = FieldType::Float;
                    break;
                case SQLITE_BLOB:
                    def.type = FieldType::Blob;
                    break;
                default:
                    def.type = FieldType::Text;
                    break;
                }
                typed[static_cast<size_t>(i)] = true;
            }
            // A Float column can hold an integer, so it is turned into a double: a REAL column
            // holding 3 reads as 3.0.
            if (def.type == FieldType::Float && v.typeId() == QMetaType::LongLong)
                v = static_cast<double>(v.toLongLong());
            row.push_back(std::move(v));
        }
        rows_.push_back(std::move(row));
    }
}

void Query::open()
{
    if (isActive())
        return;
    // The lock is held until every row is copied and the statement ends, after which the
    // connection is free again.
    Database::Lock lock = db_->lock();
    Statement st(*db_, sql_);
    bindParams(st, params_);
    loadRows(st);
    // A result changes no rows, so any earlier execute count is cleared.
    rowsAffected_ = 0;
    state_ = DataSetState::Browse;
    cur_ = 0;
}

int Query::execute()
{
    // Closing first drops any earlier result, so the query is inactive after executing.
    close();
    Database::Lock lock = db_->lock();
    Statement st(*db_, sql_);
    bindParams(st, params_);
    rowsAffected_ = st.execute();
    return rowsAffected_;
}

void Query::openOrExecute()
{
    close();
    Database::Lock lock = db_->lock();
    Statement st(*db_, sql_);
    bindParams(st, params_);
    // A statement counts as a result when it has any column, even if it yields no rows.
    if (st.columnCount() > 0) {
        loadRows(st);
        rowsAffected_ = 0;
        state_ = DataSetState::Browse;
        cur_ = 0;
    } else {
        rowsAffected_ = st.execute();
    }
}

void Query::close()
{
    fields_.clear();
    rows_.clear();
    buffer_.clear();
    assigned_.clear();
    target_.reset();
    state_ = DataSetState::Inactive;
    cur_ = -1;
}

void Query::refresh()
{
    // The position is taken before close() resets cur_ to -1.
    const int keep = cur_;
    close();
    open();
    moveTo(keep);
}

const Query::Target& Query::target()
{
    // Computed once per loaded result; loadRows and close reset target_.
    if (target_)
        return *target_;
    QString table;
    for (const FieldDef& f : fields_) {
        // Expression columns have no table and do not count.
        if (f.table.isEmpty())
            continue;
        if (table.isEmpty())
            table = f.table;
        else if (table.compare(f.table, Qt::CaseInsensitive) != 0)
            throw DatabaseError(
                QStringLiteral("A result of several tables cannot be changed (%1, %2)").arg(table, f.table));
    }
    if (table.isEmpty())
        throw DatabaseError(QStringLiteral("This result has no table to change"));
    Target t;
    t.table = table;
    std::vector<std::pair<int, QString>> keys;
    Statement info(*db_, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    while (info.step()) {
        const int pk = static_cast<int>(info.columnInt64(5));
        if (pk > 0)
            keys.emplace_back(pk, info.columnText(1));
    }
    // Sorting by that position lists the columns of a composite key in key order.
    std::sort(keys.begin(), keys.end());
    for (const auto& k : keys)
        t.keyColumns << k.second;
    // A key column missing from the result: find the row by its values.
    for (const QString& k : t.keyColumns) {
        bool found = false;
        for (const FieldDef& f : fields_)
            if (f.column.compare(k, Qt::CaseInsensitive) == 0)
                found = true;
        if (!found) {
            // An empty list makes whereForRow match the row by every source column instead.
            t.keyColumns.clear();
            break;
        }
    }
    target_ = t;
    return *target_;
}

QString Query::whereForRow(const Row& row, Params& params)
{
    const Target& t = target();
    QStringList conditions;
    int n = 0;
    if (!t.keyColumns.isEmpty()) {
        for (const QString& k : t.keyColumns) {
            for (size_t i = 0; i < fields_.size(); ++i) {
                if (fields_[i].column.compare(k, Qt::CaseInsensitive) == 0) {
                    // Parameters are named :w0, :w1 and so on, apart from the :v names writeUpdate
                    // puts in the same list.
                    const QString p = QStringLiteral(":w%1").arg(n++);
                    // IS rather than = lets a NULL value match a NULL column.
                    conditions << quoteIdentifier(k) + QStringLiteral(" IS ") + p;
                    params.emplace_back(p, row[i]);
                    break;
                }
            }
        }
        return conditions.join(QStringLiteral(" AND "));
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].column.isEmpty())
            continue;
        const QString p = QStringLiteral(":w%1").arg(n++);
        conditions << quoteIdentifier(fields_[i].column) + QStringLiteral(" IS ") + p;
        params.emplace_back(p, row[i]);
    }
    // Without a key every source column must match, and LIMIT 1 picks a single rowid, so among
    // rows with identical values only one is changed.
    return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
        .arg(quoteIdentifier(t.table), conditions.join(QStringLiteral(" AND ")));
}

void Query::writeInsert(Row& row, const std::vector<bool>& assigned)
{
    Database::Lock lock = db_->lock();
    const Target& t = target();
    QStringList columns, values;
    Params params;
    for (size_t i = 0; i < fields_.size(); ++i) {
        // Only fields set during the edit and tied to a source column are written; the others take
        // the column defaults.
        if (!assigned[i] || fields_[i].column.isEmpty())
            continue;
        // Parameters carry the field index: the third field binds as :v2.
        const QString p = QStringLiteral(":v%1").arg(i);
        columns << quoteIdentifier(fields_[i].column);
        values << p;
        params.emplace_back(p, row[i]);
    }
    // With nothing to write the row is inserted with DEFAULT VALUES.
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(t.table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoteIdentifier(t.table), columns.join(QLatin1Char(',')),
                                       values.join(QLatin1Char(',')));
    db_->execute(sql, params);
    const qint64 rowid = db_->lastInsertRowId();
    // Read the row back: keys the database gave it and column defaults.
    QStringList readBack;
    std::vector<size_t> positions;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].column.isEmpty())
            continue;
        readBack << quoteIdentifier(fields_[i].column);
        positions.push_back(i);
    }
    Statement st(*db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = :rowid")
                           .arg(readBack.join(QLatin1Char(',')), quoteIdentifier(t.table)));
    st.bind(QStringLiteral(":rowid"), rowid);
    // If the row is not found, the buffer keeps the values as posted.
    if (st.step()) {
        for (size_t k = 0; k < positions.size(); ++k) {
            QVariant v = st.value(static_cast<int>(k));
            // The same integer-to-double step as in loadRows keeps Float fields holding doubles.
            if (fields_[positions[k]].type == FieldType::Float && v.typeId() == QMetaType::LongLong)
                v = static_cast<double>(v.toLongLong());
            row[positions[k]] = std::move(v);
        }
    }
}

void Query::writeUpdate(const Row& before, Row& after, const std::vector<bool>& assigned)
{
    Database::Lock lock = db_->lock();
    const Target& t = target();
    QStringList sets;
    Params params;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!assigned[i] || fields_[i].column.isEmpty())
            continue;
        const QString p = QStringLiteral(":v%1").arg(i);
        sets << quoteIdentifier(fields_[i].column) + QStringLiteral(" = ") + p;
        params.emplace_back(p, after[i]);
    }
    // With no assigned field there is nothing to write and the database is not touched.
    if (sets.isEmpty())
        return;
    // The condition comes from before, so a row whose key fields were edited is still found by its
    // old key.
    const QString where = whereForRow(before, params);
    const int changed = db_->execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                         .arg(quoteIdentifier(t.table), sets.join(QLatin1Char(',')), where),
                                     params);
    // No matching row, such as one changed or deleted since the result was read, is an error
    // rather than a silent no-op.
    if (changed == 0)
        throw DatabaseError(QStringLiteral("The row to update was not found in %1").arg(t.table));
}

void Query::writeDelete(const Row& row)
{
    Database::Lock lock = db_->lock();
    const Target& t = target();
    Params params;
    const QString where = whereForRow(row, params);
    db_->execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdentifier(t.table), where), params);
}

} // namespace zk

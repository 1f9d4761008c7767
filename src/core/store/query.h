#pragma once
// A query on a connection. open() runs a statement that returns rows and
// keeps them all in memory (the connection is free again at once);
// execute() runs any other statement. Values always go in as parameters.
//
// A result whose columns all come from one table can be changed:
// append()/edit(), set fields, post() writes an INSERT or UPDATE of that table
// (found by its primary key, or by the row's old values when the table has
// none); remove() deletes the row. An inserted row is read back, so keys
// given by the database and column defaults show in it.
#include "core/store/database.h"
#include "core/store/rowset.h"

namespace zk {

class Query : public RowSet
{
public:
    explicit Query(Database& db, const QString& sql = {});

    Database& connection() const { return *db_; }
    const QString& sql() const { return sql_; }
    // Changing the text closes the query and drops its parameters.
    void setSql(const QString& sql);
    void setParam(const QString& name, const QVariant& value);
    void setParams(const Params& params) { params_ = params; }
    const Params& params() const { return params_; }

    // Runs the text and keeps its rows; a statement that returns no columns
    // opens an empty result without fields. Throws DatabaseError.
    void open();
    // Runs the text as a statement and returns the number of changed rows.
    int execute();
    // Opens the text when it returns columns, executes it otherwise.
    void openOrExecute();
    void close();
    // Runs the same text again, keeping the position when it can.
    void refresh();
    int rowsAffected() const { return rowsAffected_; }

protected:
    void writeInsert(Row& row, const std::vector<bool>& assigned) override;
    void writeUpdate(const Row& before, Row& after, const std::vector<bool>& assigned) override;
    void writeDelete(const Row& row) override;

private:
    struct Target
    {
        QString table;
        QStringList keyColumns; // primary key columns; empty: the table has none
    };
    void loadRows(class Statement& st);
    const Target& target();
    QString whereForRow(const Row& row, Params& params);

    Database* db_;
    QString sql_;
    Params params_;
    int rowsAffected_ = 0;
    std::optional<Target> target_;
};

} // namespace zk

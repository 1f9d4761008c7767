#pragma once
// The statements a connection really runs, for tests that read SQLite's plan
// of each (EXPLAIN QUERY PLAN) instead of a copy of the text under test.
//
// StatementTrace records the text of every statement the connection runs
// while it lives (each text once, parameters as written); only one trace can
// be set on a connection at a time. queryPlan gives the plan's detail lines
// of one text, such as "SEARCH fila_impressao USING INDEX ... (doc_origem=?)".
// Header only: the tests that use it link the store, the support library
// does not.
#include "core/store/database.h"
#include "core/store/statement.h"

#include <QStringList>
#include <sqlite3.h>

namespace zk::test {

class StatementTrace
{
public:
    explicit StatementTrace(Database& db) : db_(db)
    {
        Database::Lock lock = db_.lock();
        sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &StatementTrace::record, this);
    }
    ~StatementTrace() { stop(); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    void stop()
    {
        Database::Lock lock = db_.lock();
        sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr);
    }
    const QStringList& texts() const { return texts_; }

private:
    static int record(unsigned, void* context, void* stmt, void*)
    {
        auto* self = static_cast<StatementTrace*>(context);
        const QString text = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        if (!self->texts_.contains(text))
            self->texts_ << text;
        return 0;
    }

    Database& db_;
    QStringList texts_;
};

inline QStringList queryPlan(Database& db, const QString& sql)
{
    QStringList details;
    Statement st(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    while (st.step())
        details << st.columnText(3);
    return details;
}

} // namespace zk::test

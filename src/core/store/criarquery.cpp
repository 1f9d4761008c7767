/*
 * Builds queries on a given connection or on a default stored atomically, running each one unless
 * its text is blank.
 */
#include "core/store/criarquery.h"

#include <atomic>

namespace zk {

namespace {
std::atomic<Database*> defaultDb{nullptr};
}

void setDefaultConnection(Database* db)
{
    defaultDb = db;
}

Database* defaultConnection()
{
    return defaultDb.load();
}

std::unique_ptr<Query> CriarQuery(Database* db, const QString& sql, const Params& params)
{
    if (!db)
        db = defaultConnection();
    if (!db)
        throw DatabaseError(QStringLiteral("There is no database connection"));
    auto query = std::make_unique<Query>(*db, sql);
    query->setParams(params);
    bool blank = true;
    // Any character above a space makes the text non-blank, so "  \n" gives a query with its
    // parameters set but never run.
    for (QChar c : sql) {
        if (c > QLatin1Char(' ')) {
            blank = false;
            break;
        }
    }
    if (!blank)
        query->openOrExecute();
    return query;
}

} // namespace zk

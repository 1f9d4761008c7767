#pragma once
// The short way every module creates a query: CriarQuery(connection, sql,
// params) runs the text at once (opening it when the statement returns
// columns, executing it otherwise) and hands the query to the caller.
#include "core/store/query.h"

#include <memory>

namespace zk {

// The connection CriarQuery uses when given none: the data module's main
// connection (the data module sets it; null clears it).
void setDefaultConnection(Database* db);
Database* defaultConnection();

// A query on db (the default connection when null). A text that is blank
// after trimming gives the query unopened. Errors propagate as DatabaseError.
std::unique_ptr<Query> CriarQuery(Database* db, const QString& sql = {}, const Params& params = {});
inline std::unique_ptr<Query> CriarQuery(Database& db, const QString& sql = {}, const Params& params = {})
{
    return CriarQuery(&db, sql, params);
}

// Empties the holder first, then frees the object; a failure while freeing
// is swallowed.
template <class T> void LiberarObjeto(std::unique_ptr<T>& holder) noexcept
{
    std::unique_ptr<T> object = std::move(holder);
    try {
        object.reset();
    } catch (...) {
    }
}

} // namespace zk

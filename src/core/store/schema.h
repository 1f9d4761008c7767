#pragma once
// The 30 tables of the local database and the rule by which they come into
// being: every table missing from the file is created, in order; a table that
// exists is never changed (update scripts change tables).
#include "core/store/database.h"

#include <vector>

namespace zk {

struct TableSchema
{
    const char* name;
    const char* createSql;
};

// The tables in creation order, config first and versao_app last.
const std::vector<TableSchema>& tabelasDoBanco();

// Creates the tables the database lacks (names compared ignoring case, as
// SQLite does) and returns their names. A failing CREATE propagates and the
// tables after it are not created.
QStringList CriarTabelasFaltantes(Database& db);

} // namespace zk

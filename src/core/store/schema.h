#pragma once
// The 30 tables of the local database, the indexes of its local tables, and
// the rule by which they come into being: every table missing from the file
// is created, in order, then every index missing from a table that has its
// columns; a table that exists keeps its columns (update scripts change
// tables), and gains only a missing index of a local table (an index changes
// no row and nothing that travels). An index is found by what it covers, not
// by its name: any index of the table over every row, on the same columns in
// the same order, ascending, with their own collations, is the program's. An
// index may hold an expression of its table's columns; one with an
// expression is the program's only when written as the program writes it.
// It is made only where the table has those columns. A missing one is made
// under the program's name or, when an update script's object holds that
// name, under the first free name_2, name_3...; the object holding it is
// left alone. An index an earlier release's program made and the program
// no longer uses is dropped, found by its definition as written then.
#include "core/store/database.h"

#include <vector>

namespace zk {

struct TableSchema
{
    const char* name;
    const char* createSql;
};

// The print queue's customer text as the documents search compares it
// (with a pattern of PadraoGlobSemAcento): doc_cliente with A to Z in lower
// case. An index holds it, so a statement that names it exactly so (SQLite
// matches the expression, not its value) reads it from the index instead of
// the row.
extern const char* const kClienteFilaMinusculo;

// The tables in creation order, config first and versao_app last.
const std::vector<TableSchema>& tabelasDoBanco();
// Every name the program gives an object of the file: its tables', then its
// indexes' (the names update scripts must leave to it).
QStringList nomesDoBanco();

// Creates the tables the database lacks (names compared ignoring case, as
// SQLite does), drops the indexes of earlier releases the program no longer
// uses, then creates the indexes it lacks, and returns the tables' names. A
// failing CREATE propagates and what comes after it is not created.
QStringList CriarTabelasFaltantes(Database& db);
// The indexes the database lacks whose table exists with every column they
// cover (a table kept with other columns gets none); the program's names
// for them.
QStringList indicesFaltantes(Database& db);

} // namespace zk

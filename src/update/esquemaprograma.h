#pragma once
// What a database update script may do to the program's own tables.
//
// The program's statements rely on its tables (tabelasDoBanco()) being as it
// makes them, long after the script: a table renamed away is made again
// empty at the next open and the change sync never fetches its rows back; a
// column gone fails the statements that name it; a foreign key, a UNIQUE
// index or key, or a NOT NULL added to a program table refuses the
// program's own writes; a script table's foreign key into a program table is
// checked by every write of that table (one naming versao_app(versao_bd),
// which is no key, fails the program's version write with "foreign key
// mismatch" at every start). So a script may add tables of its own, with
// their keys and foreign keys among themselves, columns with plain defaults
// and plain indexes; a program table or column dropped or renamed, a foreign
// key, UNIQUE index or key, or NOT NULL added to a program table (or a column
// there that takes no NULL and has no default, which the program's inserts
// leave out), a foreign key naming a program table, and an object under a
// name the program gives its own (nomesDoBanco()) are reasons to set the
// script aside. A CHECK added to a program table is read from the table's
// text (esquemascript.h).
//
// Everything is read from SQLite's own description of the schema
// (pragma_table_info, pragma_index_list, pragma_index_xinfo,
// pragma_foreign_key_list), names compared as SQLite compares them (ASCII
// letters ignoring case), so quoting, a "main." prefix or capitals change
// nothing.
//
// Contract: lerEsquemaPrograma() is taken before the script's first
// statement, inside its transaction; motivoEsquemaPrograma() after its last
// returns why what the script left cannot stay (empty when it can). Only
// what the script changed counts: a foreign key or a missing column an older
// release's script left, or a column the file never had, is not its to
// answer for.
#include <QString>
#include <map>
#include <set>
#include <utility>

namespace zk {
class Database;
}

namespace zk::update {

struct ColunaPrograma
{
    bool naoNula = false;
    bool temPadrao = false;
};

struct EsquemaPrograma
{
    // Each program table the file has (lower case) -> its columns (lower case).
    std::map<QString, std::map<QString, ColunaPrograma>> tabelas;
    // Each program table -> its unique keys (UNIQUE indexes, primary key), as text.
    std::map<QString, std::set<QString>> unicas;
    // Every foreign key of the main schema, as text -> (child table, parent table).
    std::map<QString, std::pair<QString, QString>> estrangeiras;
};

EsquemaPrograma lerEsquemaPrograma(Database& db);

QString motivoEsquemaPrograma(Database& db, const EsquemaPrograma& antes);

// Why an object the script made or changed cannot have its name: one the
// program gives its own objects, except its tables where they stood before
// (empty when it may).
QString motivoNomeDoPrograma(const QString& tipo, const QString& nome, const EsquemaPrograma& antes);

// Lower case as SQLite folds names: ASCII letters only.
QString nomeSqlite(const QString& nome);

} // namespace zk::update

#pragma once
// What a database update script may leave in the schema.
//
// The program's own statements evaluate what the schema holds (an index's
// expressions, a partial index's condition, a generated column, a CHECK, a
// DEFAULT) long after the script, outside its fence: there a heavy function
// runs with no time or memory bound, and a value computed otherwise than when
// the script ran leaves an index that no longer matches its table. So what a
// script adds or changes may hold tables, columns whose DEFAULT calls no
// function, CHECKs that call none, and indexes on plain columns. An
// expression index, a partial index, a generated column, or a CHECK or a
// DEFAULT that calls a function is a reason to set the script aside, and so
// is what esquemaprograma.h refuses on the program's own tables, and a CHECK
// added to one of them that can refuse the program's writes: one that reads
// a column of the program's, or one that a row the program inserts fails
// (the table's other columns at their defaults; asked of SQLite in a
// database of its own in memory). A CHECK on columns the program never
// writes that such a row passes stays: SQLite checks it at no UPDATE that
// leaves its columns alone.
//
// Contract: lerEsquema() is taken inside the script's transaction before its
// first statement; motivoEsquemaRecusado(), before the commit, looks at the
// program's tables and at each object of the main schema that is new or
// whose definition changed since then, and returns why what the script left
// cannot stay (empty when it can). Objects the script left as they were are
// not looked at: the program's own schema is not the script's to answer for.
// A function call is read from the expression's text: a name followed by "("
// (SQLite's keywords that are not functions aside: CAST, IN, EXISTS...; the
// keywords SQLite also has as functions, REPLACE, LIKE, GLOB and MATCH, are
// calls), or an operator SQLite evaluates by calling one (LIKE, GLOB, MATCH,
// REGEXP, -> and ->>). CURRENT_TIMESTAMP and its kin, written without "(",
// are plain defaults (SQLite takes them with "(" nowhere). A CHECK is found
// the same way, and one on a program table counts as added when the table's
// text before the script had none of the same tokens.
#include "update/esquemaprograma.h"

#include <QString>
#include <map>
#include <utility>

namespace zk {
class Database;
}

namespace zk::update {

struct EsquemaBanco
{
    // (type, name) of each object of the main schema -> its SQL text.
    std::map<std::pair<QString, QString>, QString> objetos;
    // What the program relies on of its own tables.
    EsquemaPrograma programa;
};

EsquemaBanco lerEsquema(Database& db);

QString motivoEsquemaRecusado(Database& db, const EsquemaBanco& antes);

} // namespace zk::update

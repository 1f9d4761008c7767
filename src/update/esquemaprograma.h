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
// mismatch" at every start). A program table made again by the script (a
// new table, the rows copied, the old one dropped, the new one renamed to
// its name) must also keep what no column list shows: a queue without
// AUTOINCREMENT gives a deleted document's key to the next one, a NOT NULL
// column without its default fails the program's inserts that leave it
// out, another collation or declared type compares and converts its values
// otherwise, and a WITHOUT ROWID table has no rowid to read.
//
// So a script may add tables of its own, with their keys and foreign keys
// among themselves, columns with plain defaults and plain indexes, and make
// a program table again as it was; a program table or column dropped or
// renamed, a program column's declared type, default or collation changed,
// a program table's AUTOINCREMENT or WITHOUT ROWID changed, a foreign key,
// UNIQUE index or key, or NOT NULL added to a program table (or a column
// there that takes no NULL and has no default but NULL, which the program's
// inserts leave out), a foreign key naming a program table, and an object under a
// name the program gives its own (nomesDoBanco()) are reasons to set the
// script aside. Two additions cannot refuse a row the program writes and
// stay: a UNIQUE index holding the whole primary key as it stands (each of
// its columns compared as in the key), and a foreign key on columns the
// program never writes that its inserts leave NULL, into a table of the
// script's own whose key it names (SQLite then checks nothing for the
// program's rows; a missing table or one without that key would fail every
// insert). A CHECK added to a program table is read from the table's text
// (esquemascript.h).
//
// Everything is read from SQLite's own description of the schema
// (pragma_table_info, pragma_table_list, pragma_index_list,
// pragma_index_xinfo, pragma_foreign_key_list, a column's metadata), names
// compared as SQLite compares them (ASCII letters ignoring case), so
// quoting, a "main." prefix or capitals change nothing; so are declared
// types and collations; a default by its text, none and NULL alike, and a
// bare name (DEFAULT N) as the string SQLite makes of it.
//
// Contract: lerEsquemaPrograma() is taken before the script's first
// statement, inside its transaction; motivoEsquemaPrograma() after its last
// returns why what the script left cannot stay (empty when it can). Only
// what the script changed counts: a foreign key, a missing column or a
// NOT NULL column without a default an older release's script left, or a
// column the file never had, is not its to answer for.
#include <QString>
#include <QStringList>
#include <map>

namespace zk {
class Database;
}

namespace zk::update {

struct ColunaPrograma
{
    bool naoNula = false;
    // A default that gives a value (DEFAULT NULL gives none).
    bool temPadrao = false;
    // As SQLite holds them: the declared type, the default's text (empty for
    // none), the collation's name.
    QString tipo;
    QString padrao;
    QString colacao;
};

struct TabelaPrograma
{
    // Each column (lower case).
    std::map<QString, ColunaPrograma> colunas;
    // Each unique key (UNIQUE index, primary key), as text -> its key
    // columns, "name collate collation" each (lower case).
    std::map<QString, QStringList> unicas;
    // The primary key's columns as unicas gives them (empty without one).
    QStringList primaria;
    bool autoincremento = false;
    bool semRowid = false;
};

struct EstrangeiraPrograma
{
    QString filha, mae;
    // The child table's columns of the key (lower case).
    QStringList colunas;
};

struct EsquemaPrograma
{
    // Each program table the file has (lower case).
    std::map<QString, TabelaPrograma> tabelas;
    // Every foreign key of the main schema, as text.
    std::map<QString, EstrangeiraPrograma> estrangeiras;
};

EsquemaPrograma lerEsquemaPrograma(Database& db);

QString motivoEsquemaPrograma(Database& db, const EsquemaPrograma& antes);

// Why an object the script made or changed cannot have its name: one the
// program gives its own objects, except its tables where they stood before
// (empty when it may).
QString motivoNomeDoPrograma(const QString& tipo, const QString& nome, const EsquemaPrograma& antes);

// Lower case as SQLite folds names: ASCII letters only.
QString nomeSqlite(const QString& nome);

// True when the program's table makes the column (names as SQLite compares them).
bool colunaDoPrograma(const QString& tabela, const QString& coluna);

// The columns of a table of the main schema as SQLite declares them now
// (lower case; empty when there is no such table).
std::map<QString, ColunaPrograma> colunasDaTabela(Database& db, const QString& tabela);

} // namespace zk::update

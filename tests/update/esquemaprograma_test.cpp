// What a script leaves on the program's own tables is judged before its
// commit: a table or column the program reads gone, a key or constraint
// that refuses the program's writes, a foreign key into a program table or a
// name the program gives its own objects sets the whole script aside; the
// tables, columns and indexes a migration adds stay. Each script is written
// plainly, quoted, and with "main." and capitals: SQLite takes them alike.
#include "core/base/clock.h"
#include "core/store/schema.h"
#include "esquema_fixture.h"
#include "support/named_rows.h"
#include "update/versaoapp.h"

namespace zk::test {
namespace {

const QString kNamingVersaoApp = QStringLiteral("foreign key naming the program's table versao_app");
const QString kNamingProduto = QStringLiteral("foreign key naming the program's table produto");
const QString kUniqueOnProduto =
    QStringLiteral("it added UNIQUE (pro_descricao collate nocase) to the program's table produto");
const QString kForeignKeyOnProduto = QStringLiteral("it added a foreign key to the program's table produto");
const QString kCheckOnProduto = QStringLiteral("it added a CHECK to the program's table produto");
const QString kDescricaoGone =
    QStringLiteral("it dropped or renamed the program's column produto.pro_descricao");
const QString kProdutoGone = QStringLiteral("it dropped or renamed the program's table produto");
const QString kQueueIndexName =
    QStringLiteral("the name fila_impressao_empresa_alteracao, which the program gives its own");
// The way SQLite changes what ALTER TABLE cannot: a new table, the rows,
// the old one dropped, the new one renamed.
std::vector<std::string> paisRebuilt(const std::string& columns)
{
    return {"create table pais_novo (" + columns + ")",
            "insert into pais_novo (pai_idpk, pai_descricao) select * from pais", "drop table pais",
            "alter table pais_novo rename to pais"};
}

const ProgramaCase kProgramaCases[] = {
    // A foreign key into a program table: every later write of it is checked.
    {"ForeignKeyToVersaoApp", {"CREATE TABLE x (v REFERENCES versao_app(versao_bd))"}, kNamingVersaoApp},
    {"ForeignKeyToVersaoAppQuoted",
     {"create table \"X\" (\"V\" references \"Versao_App\" (\"Versao_Bd\"))"},
     kNamingVersaoApp},
    {"ForeignKeyToVersaoAppMainInCapitals",
     {"CREATE TABLE main.X (V REFERENCES VERSAO_APP (VERSAO_BD))"},
     kNamingVersaoApp},
    {"ForeignKeyToProduto", {"create table x (p integer references produto (pro_idpk))"}, kNamingProduto},
    {"ForeignKeyToProdutoQuoted",
     {"create table \"x\" (\"p\" integer, foreign key (\"p\") references \"Produto\" (\"Pro_Idpk\"))"},
     kNamingProduto},
    {"ForeignKeyToProdutoMainInCapitals",
     {"CREATE TABLE main.X (P INTEGER REFERENCES PRODUTO)"},
     kNamingProduto},
    // Its harmless neighbour: the script's own tables, keyed among themselves.
    {"ForeignKeyAmongItsOwnTables",
     {"create table pai (id integer primary key)", "create table filho (pai_id integer references pai (id))"},
     {}},
    {"ForeignKeyAmongItsOwnTablesQuoted",
     {"create table \"Pai\" (\"Id\" integer primary key)",
      "create table \"Filho\" (\"Pai_Id\" integer references \"PAI\" (\"ID\"))"},
     {}},
    {"ForeignKeyAmongItsOwnTablesMainInCapitals",
     {"CREATE TABLE main.PAI (ID INTEGER PRIMARY KEY)",
      "CREATE TABLE main.Filho (PAI_ID INTEGER REFERENCES Pai (Id))"},
     {}},

    // A UNIQUE index on a program table: a row the service sends is refused.
    {"UniqueIndexOnProduto", {"CREATE UNIQUE INDEX u ON produto (pro_descricao)"}, kUniqueOnProduto},
    {"UniqueIndexOnProdutoQuoted",
     {"create unique index \"U\" on \"Produto\" (\"Pro_Descricao\")"},
     kUniqueOnProduto},
    {"UniqueIndexOnProdutoMainInCapitals",
     {"CREATE UNIQUE INDEX main.U ON PRODUTO (PRO_DESCRICAO)"},
     kUniqueOnProduto},
    {"UniqueKeyInARebuiltProgramTable",
     paisRebuilt("pai_idpk INTEGER PRIMARY KEY NOT NULL, pai_descricao VARCHAR(100) COLLATE NOCASE UNIQUE"),
     QStringLiteral("it added UNIQUE (pai_descricao collate nocase) to the program's table pais")},
    {"OtherPrimaryKeyInARebuiltProgramTable",
     paisRebuilt(
         "pai_idpk INTEGER NOT NULL, pai_descricao VARCHAR(100) COLLATE NOCASE, PRIMARY KEY (pai_idpk, "
         "pai_descricao)"),
     QStringLiteral("to the program's table pais")},
    // Its harmless neighbour: a plain index.
    {"PlainIndexOnProduto", {"create index ix_descricao on produto (pro_descricao)"}, {}},
    {"PlainIndexOnProdutoQuoted", {"create index \"Ix_Descricao\" on \"Produto\" (\"Pro_Descricao\")"}, {}},
    {"PlainIndexOnProdutoMainInCapitals",
     {"CREATE INDEX main.IX_DESCRICAO ON PRODUTO (PRO_DESCRICAO COLLATE BINARY DESC, PRO_IDPK)"},
     {}},

    // A foreign key, a CHECK or a NOT NULL added to a program table.
    {"ForeignKeyAddedToProduto",
     {"alter table produto add column x integer references t (a)"},
     kForeignKeyOnProduto},
    {"ForeignKeyAddedToProdutoQuoted",
     {"alter table \"Produto\" add column \"X\" integer references \"T\" (\"A\")"},
     kForeignKeyOnProduto},
    {"ForeignKeyAddedToProdutoMainInCapitals",
     {"ALTER TABLE main.PRODUTO ADD COLUMN X INTEGER REFERENCES T (A)"},
     kForeignKeyOnProduto},
    {"CheckAddedToProduto",
     {"alter table produto add column x integer default 0 check (x <= pro_qtde_filhos)"},
     kCheckOnProduto},
    {"CheckAddedToProdutoQuoted",
     {"alter table \"Produto\" add column \"X\" integer default 0 check (\"X\" <= \"Pro_Qtde_Filhos\")"},
     kCheckOnProduto},
    {"CheckAddedToProdutoMainInCapitals",
     {"ALTER TABLE main.PRODUTO ADD COLUMN X INTEGER DEFAULT 0 CONSTRAINT C CHECK (X <= PRO_QTDE_FILHOS)"},
     kCheckOnProduto},
    {"CheckInARebuiltProgramTable",
     paisRebuilt("pai_idpk INTEGER PRIMARY KEY NOT NULL, pai_descricao VARCHAR(100) COLLATE NOCASE, "
                 "CHECK (pai_idpk > 0)"),
     QStringLiteral("it added a CHECK to the program's table pais")},
    {"NotNullInARebuiltProgramTable",
     paisRebuilt("pai_idpk INTEGER PRIMARY KEY NOT NULL, pai_descricao VARCHAR(100) NOT NULL DEFAULT ''"),
     QStringLiteral("it made the program's column pais.pai_descricao NOT NULL")},
    {"ColumnWithoutADefaultInARebuiltProgramTable",
     paisRebuilt("pai_idpk INTEGER PRIMARY KEY NOT NULL, pai_descricao VARCHAR(100) COLLATE NOCASE, "
                 "pai_sigla TEXT NOT "
                 "NULL"),
     QStringLiteral("it left the column pais.pai_sigla NOT NULL without a default")},
    // Its harmless neighbour: a column with a plain default, a table rebuilt
    // with its columns.
    {"ColumnAddedWithAPlainDefault", {"alter table produto add column pro_extra integer default 0"}, {}},
    {"ColumnAddedWithAPlainDefaultQuoted",
     {"alter table \"Produto\" add column \"Pro_Extra\" text not null default 'N'"},
     {}},
    {"ColumnAddedWithAPlainDefaultMainInCapitals",
     {"ALTER TABLE main.PRODUTO ADD COLUMN PRO_EXTRA REAL DEFAULT 1.5"},
     {}},
    {"ProgramTableRebuiltWithItsColumns",
     paisRebuilt(
         "pai_idpk INTEGER PRIMARY KEY NOT NULL, pai_descricao VARCHAR(100) DEFAULT NULL COLLATE NOCASE, "
         "pai_sigla VARCHAR(2) DEFAULT NULL"),
     {}},

    // A program table or column dropped or renamed.
    {"ColumnDropped", {"alter table produto drop column pro_descricao"}, kDescricaoGone},
    {"ColumnRenamedQuoted",
     {"alter table \"Produto\" rename column \"Pro_Descricao\" to \"Descricao\""},
     kDescricaoGone},
    {"ColumnRenamedMainInCapitals",
     {"ALTER TABLE main.PRODUTO RENAME COLUMN PRO_DESCRICAO TO DESCRICAO"},
     kDescricaoGone},
    {"TableRenamed", {"ALTER TABLE produto RENAME TO produto_antigo"}, kProdutoGone},
    {"TableRenamedQuoted", {"alter table \"Produto\" rename to \"Produto_Antigo\""}, kProdutoGone},
    {"TableRenamedMainInCapitals", {"ALTER TABLE main.PRODUTO RENAME TO PRODUTO_ANTIGO"}, kProdutoGone},
    {"TableDropped",
     {"drop table main.\"Exclusao\""},
     QStringLiteral("it dropped or renamed the program's table exclusao")},
    {"TableDroppedAndMadeAgainWithOtherColumns",
     {"drop table exclusao", "create table exclusao (a text)"},
     QStringLiteral("it dropped or renamed the program's column exclusao.exc_")},

    // A name the program gives its own objects.
    {"QueueIndexNameOnAnotherTable",
     {"CREATE INDEX fila_impressao_empresa_alteracao ON t (a)"},
     kQueueIndexName,
     {"drop index fila_impressao_empresa_alteracao"}},
    {"QueueIndexNameOnAnotherTableQuoted",
     {"create index \"FILA_IMPRESSAO_EMPRESA_ALTERACAO\" on \"T\" (\"A\")"},
     kQueueIndexName,
     {"drop index fila_impressao_empresa_alteracao"}},
    {"QueueIndexNameOnAnotherTableMainInCapitals",
     {"CREATE INDEX main.Fila_Impressao_Empresa_Alteracao ON T (A)"},
     kQueueIndexName,
     {"drop index fila_impressao_empresa_alteracao"}},
    {"QueueIndexNameOnTheQueuesOtherColumns",
     {"drop index fila_impressao_empresa_alteracao",
      "create index fila_impressao_empresa_alteracao on fila_impressao (doc_numero)"},
     kQueueIndexName},
    {"QueueIndexNameTakenByATable",
     {"drop index fila_impressao_empresa_alteracao", "create table fila_impressao_empresa_alteracao (a)"},
     kQueueIndexName},
    {"ProgramTableNameTakenByAnIndex",
     {"create index Exclusao on t (a)"},
     QStringLiteral("it gave its index the name exclusao, which the program gives its own"),
     {"drop table exclusao"}},
    // Its harmless neighbour: the same index under a name of the script's.
    {"QueueIndexUnderAnotherName",
     {"create index fila_por_empresa on fila_impressao (empresa_idpk, doc_ultima_alteracao, idpk)"},
     {}},
};

class ProgramaTable : public EsquemaFixture, public ::testing::TestWithParam<ProgramaCase>
{
protected:
    ProgramaTable() { CriarTabelasFaltantes(db); }
};

TEST_P(ProgramaTable, WhatBreaksTheProgramLaterSetsTheScriptAside)
{
    const ProgramaCase& c = GetParam();
    for (const std::string& statement : c.before)
        db.execute(QString::fromStdString(statement));
    expectScript(c.statements, c.reason);
    // The next release's start records its version.
    EXPECT_NO_THROW(update::GravarVersaoBd(db, QString::number(kPrograma), Clock::now()));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ProgramaTable, ::testing::ValuesIn(kProgramaCases), RowName{});

} // namespace
} // namespace zk::test

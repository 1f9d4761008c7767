// What a script leaves in the schema is judged before its commit: what the
// program would evaluate later, outside the fence, sets the whole script
// aside; the tables, columns and indexes a migration makes stay.
#include "scripts_fixture.h"
#include "support/named_rows.h"

namespace zk::test {
namespace {

struct SchemaCase
{
    std::string name;
    std::vector<std::string> statements;
    QString reason; // in the logged message; empty when the script commits
};

void PrintTo(const SchemaCase& c, std::ostream* os)
{
    *os << c.name;
}

const SchemaCase kSchemaCases[] = {
    // Left behind.
    {"ExpressionIndex",
     {"CREATE INDEX i ON dados (length(printf('%.*c', 70, nome)))"},
     QStringLiteral("an index on an expression (i)")},
    {"ExpressionAmongColumns",
     {"create index i on dados (id, upper(nome))"},
     QStringLiteral("an index on an expression (i)")},
    {"PartialIndex", {"create index i on dados (nome) where id > 0"}, QStringLiteral("a partial index (i)")},
    {"GeneratedColumnOfANewTable",
     {"create table g (a text, b text generated always as (upper(a)) stored)"},
     QStringLiteral("a generated column (g.b)")},
    {"GeneratedColumnAdded",
     {"alter table dados add column b text as (upper(nome))"},
     QStringLiteral("a generated column (dados.b)")},
    {"CheckCallingAFunction",
     {"create table c (a text check (length(a) < 10))"},
     QStringLiteral("a CHECK that calls a function (c)")},
    {"CheckCallingAQuotedName",
     {"create table c (a text, check (\"length\"(a) < 10))"},
     QStringLiteral("a CHECK that calls a function (c)")},
    {"CheckWithLike",
     {"create table c (a text, constraint x check (a like 'x%'))"},
     QStringLiteral("a CHECK that calls a function (c)")},
    {"CheckAddedWithAColumn",
     {"alter table dados add column b text check (b is null or length(b) < 5)"},
     QStringLiteral("a CHECK that calls a function (dados)")},
    {"DefaultCallingAFunction",
     {"create table d (a text default (upper('x')))"},
     QStringLiteral("a DEFAULT that calls a function (d.a)")},
    // SQLite takes such a column only on a table without rows.
    {"DefaultAddedWithAColumn",
     {"create table d (a text)", "alter table d add column b text default (upper('x'))"},
     QStringLiteral("a DEFAULT that calls a function (d.b)")},
    {"LeftInATableRenamedAfterwards",
     {"create table c (a text check (length(a) < 10))", "alter table c rename to c2"},
     QStringLiteral("a CHECK that calls a function (c2)")},
    // Kept.
    {"PlainTableWithLiteralDefaults",
     {"create table p (id integer primary key autoincrement, nome varchar(60) not null default 'x', "
      "n integer default -1, v real default (0.5), b blob default x'00', w integer default (cast('1' as "
      "integer)), criado datetime default current_timestamp, unique (nome), check (n >= -1 and nome <> ''), "
      "check (n in (-1, 0, 1)), foreign key (n) references dados (id))"},
     {}},
    {"FunctionNamesInsideStrings",
     {"create table s (a text default 'lower(x)' check (a <> 'upper(b)'))"},
     {}},
    {"IndexesOnColumns",
     {"create unique index i on dados (nome collate nocase, id desc)", "create index j on t (a)"},
     {}},
    {"ColumnAddedWithALiteralDefault", {"alter table dados add column ativo integer not null default 1"}, {}},
    {"ExpressionIndexDroppedBeforeTheEnd", {"create index i on dados (lower(nome))", "drop index i"}, {}},
};

class SchemaTable : public ScriptsFixture, public ::testing::TestWithParam<SchemaCase>
{
};

TEST_P(SchemaTable, WhatTheProgramWouldEvaluateLaterSetsTheScriptAside)
{
    const SchemaCase& c = GetParam();
    db.execute(QStringLiteral("create table dados (id integer primary key, nome text)"));
    db.execute(QStringLiteral("insert into dados values (1, 'a')"));
    setRecorded(QStringLiteral("5"));
    const QString before = schema();
    std::vector<std::string> statements = c.statements;
    statements.push_back("insert into t values (1)");
    storeScript(7, statements);
    scripts().ExecutarSqlAtualizacao();

    if (c.reason.isEmpty()) {
        for (const LoggedError& e : errors.all())
            ADD_FAILURE() << e.message.toStdString();
        EXPECT_EQ(rows(QStringLiteral("t")), 1);
        EXPECT_EQ(recorded(), QStringLiteral("7"));
        EXPECT_TRUE(filesIn(folder).isEmpty());
        return;
    }
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    EXPECT_EQ(recorded(), QStringLiteral("5"));
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
    EXPECT_TRUE(errors.all()[0].message.contains(c.reason)) << errors.all()[0].message.toStdString();
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("sql_7.sql.recusado")});
}

INSTANTIATE_TEST_SUITE_P(Scripts, SchemaTable, ::testing::ValuesIn(kSchemaCases), RowName{});

class ScriptSchema : public ScriptsFixture, public ::testing::Test
{
};

TEST_F(ScriptSchema, TheProgramsOwnObjectsAreNotTheScriptsToAnswerFor)
{
    // As an older release may have made them: the script leaves them be.
    db.execute(QStringLiteral("create table legado (a text default (lower('X')) check (length(a) < 9))"));
    db.execute(QStringLiteral("create index ix_legado on legado (upper(a))"));
    storeScript(7, {"create table novo (a text)", "insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();

    for (const LoggedError& e : errors.all())
        ADD_FAILURE() << e.message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

} // namespace
} // namespace zk::test

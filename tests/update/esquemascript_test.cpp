// What a script leaves in the schema is judged before its commit: what the
// program would evaluate later, outside the fence, sets the whole script
// aside; the tables, columns and indexes a migration makes stay.
#include "esquema_fixture.h"
#include "support/named_rows.h"

#include <QSet>
#include <sqlite3.h>

namespace zk::test {
namespace {

// One script for expectScript. Its statements run in order, as one script, on a database that
// already holds dados with one row.
struct SchemaCase
{
    std::string name;
    std::vector<std::string> statements;
    QString reason; // in the logged message; empty when the script commits
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing instance is printed by
// its name rather than as the bytes of the whole struct.
void PrintTo(const SchemaCase& c, std::ostream* os)
{
    *os << c.name;
}

// Set-aside cases name the object after its kind: an index by its name, a generated column or
// DEFAULT as table.column, a CHECK by its table. LeftInATableRenamedAfterwards expects c2, so the
// schema is judged as the whole script leaves it. The kept cases show that a CAST,
// CURRENT_TIMESTAMP, an IN list and a function name inside a string literal do not count as calls.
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

// Empty: db and expectScript come from EsquemaFixture.
class SchemaTable : public EsquemaFixture, public ::testing::TestWithParam<SchemaCase>
{
};

TEST_P(SchemaTable, WhatTheProgramWouldEvaluateLaterSetsTheScriptAside)
{
    // Made before the script so the index and ALTER cases have a table to work on.
    db.execute(QStringLiteral("create table dados (id integer primary key, nome text)"));
    // Because dados has a row, DefaultAddedWithAColumn adds its function-calling default to a new,
    // empty table d instead.
    db.execute(QStringLiteral("insert into dados values (1, 'a')"));
    // With an empty reason the script must commit.
    expectScript(GetParam().statements, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SchemaTable, ::testing::ValuesIn(kSchemaCases), RowName{});

// SQLite's built-in functions whose names are also keywords: a call of one
// reads like syntax (REPLACE as in INSERT OR REPLACE) and must still count.
struct PalavraChaveCase
{
    std::string name;
    // Gathered into a set by TheKeywordTableNamesEveryFunctionThisSqliteLetsACallTo, which
    // compares it with the keywords this SQLite lets be called.
    QString function;
    // Run as the first statement of script 7, followed by an insert into t.
    std::string statement;
    // Text expected in the single logged message.
    QString reason;
    // The script set aside whole; or its statement refused by the fence,
    // which sees the calls of a CHECK (not of a DEFAULT) as they are made.
    bool aside;
};

// Same as SchemaCase's PrintTo: failures show only the case's name.
void PrintTo(const PalavraChaveCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each keyword function appears once in a DEFAULT and once in a CHECK. Only MatchInACheck expects
// aside false, so its message is the fence's refusal of match and the insert into t still commits.
const PalavraChaveCase kPalavraChaveCases[] = {
    {"ReplaceInADefault", QStringLiteral("replace"),
     "create table k (a text default (replace('ab', 'a', 'b')))",
     QStringLiteral("a DEFAULT that calls a function (k.a)"), true},
    {"ReplaceInACheck", QStringLiteral("replace"),
     "CREATE TABLE k (a TEXT CHECK (REPLACE(a, 'x', 'y') <> ''))",
     QStringLiteral("a CHECK that calls a function (k)"), true},
    {"LikeInADefault", QStringLiteral("like"), "create table k (a integer default (like('a%', 'abc')))",
     QStringLiteral("a DEFAULT that calls a function (k.a)"), true},
    {"LikeInACheck", QStringLiteral("like"), "create table k (a text check (like('x%', a)))",
     QStringLiteral("a CHECK that calls a function (k)"), true},
    {"GlobInADefault", QStringLiteral("glob"), "create table k (a integer default (glob('a*', 'abc')))",
     QStringLiteral("a DEFAULT that calls a function (k.a)"), true},
    {"GlobInACheck", QStringLiteral("glob"), "create table k (a text, check (Glob('x*', a)))",
     QStringLiteral("a CHECK that calls a function (k)"), true},
    {"MatchInADefault", QStringLiteral("match"), "create table k (a integer default (match('a', 'b')))",
     QStringLiteral("a DEFAULT that calls a function (k.a)"), true},
    {"MatchInACheck", QStringLiteral("match"), "create table k (a text check (match(a, 'x') is null))",
     QStringLiteral("(refused: function match)"), false},
};

// ScriptsFixture rather than EsquemaFixture: it supplies setRecorded, storeScript, scripts(),
// errors and folder, used below.
class PalavraChaveTable : public ScriptsFixture, public ::testing::TestWithParam<PalavraChaveCase>
{
};

TEST_P(PalavraChaveTable, ACallOfAFunctionNamedAsAKeywordIsNotLeftInTheSchema)
{
    const PalavraChaveCase& c = GetParam();
    setRecorded(QStringLiteral("5"));
    const QString before = schema();
    // The insert is the marker. Its row stays only if the rest of the script commits.
    storeScript(7, {c.statement, "insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(schema(), before);
    // Set aside, the whole script is undone and t has 0 rows. Refused, only the CREATE fails and
    // the insert commits, giving 1 row.
    EXPECT_EQ(rows(QStringLiteral("t")), c.aside ? 0 : 1);
    ASSERT_EQ(errors.labels(), QStringList{c.aside ? QStringLiteral("ExecutarSqlAtualizacao2")
                                                   : QStringLiteral("ExecutarSqlAtualizacao1")});
    EXPECT_TRUE(errors.all()[0].message.contains(c.reason)) << errors.all()[0].message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scripts, PalavraChaveTable, ::testing::ValuesIn(kPalavraChaveCases), RowName{});

class ScriptSchema : public ScriptsFixture, public ::testing::Test
{
};

// Keeps kPalavraChaveCases complete: an SQLite that lets a further keyword be called as a function
// fails here until a case covers it.
TEST_F(ScriptSchema, TheKeywordTableNamesEveryFunctionThisSqliteLetsACallTo)
{
    QSet<QString> keywords;
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
        const char* name = nullptr;
        int size = 0;
        // The name returned is not zero-terminated, hence the size passed to fromUtf8. It is
        // lowered to match lower(name) below.
        sqlite3_keyword_name(i, &name, &size);
        keywords.insert(QString::fromUtf8(name, size).toLower());
    }
    QSet<QString> callable;
    Statement functions(db, QStringLiteral("select distinct lower(name) from pragma_function_list"));
    while (functions.step()) {
        const QString name = functions.columnText(0);
        if (!keywords.contains(name))
            continue;
        // CURRENT_DATE and its kin are functions only SQLite itself calls.
        sqlite3_stmt* call = nullptr;
        const QByteArray sql = "select " + name.toUtf8() + "('a', 'b')";
        sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &call, nullptr);
        // Finalized before the message is read. After a failed prepare, call stays null and
        // finalize does nothing, so the prepare's message remains.
        sqlite3_finalize(call);
        if (!QString::fromUtf8(sqlite3_errmsg(db.handle())).contains(QStringLiteral("syntax error")))
            callable.insert(name);
    }
    QSet<QString> listed;
    for (const PalavraChaveCase& c : kPalavraChaveCases)
        listed.insert(c.function);
    // QSet has no order; sorted lists compare deterministically and print readably on failure.
    QStringList listedSorted(listed.begin(), listed.end());
    QStringList callableSorted(callable.begin(), callable.end());
    listedSorted.sort();
    callableSorted.sort();
    EXPECT_EQ(listedSorted, callableSorted);
    // Keeps the comparison from passing on two empty sets.
    EXPECT_TRUE(callable.contains(QStringLiteral("replace")));
}

// The legacy table's function-calling DEFAULT, CHECK and expression index exist before the script
// runs. The script only adds novo, so nothing may be logged.
TEST_F(ScriptSchema, TheProgramsOwnObjectsAreNotTheScriptsToAnswerFor)
{
    // As an older release may have made them: the script leaves them be.
    db.execute(QStringLiteral("create table legado (a text default (lower('X')) check (length(a) < 9))"));
    db.execute(QStringLiteral("create index ix_legado on legado (upper(a))"));
    storeScript(7, {"create table novo (a text)", "insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();

    // Each logged error becomes its own failure carrying its message, not a bare count.
    for (const LoggedError& e : errors.all())
        ADD_FAILURE() << e.message.toStdString();
    // The insert after the script's own statement committed, so the script was not set aside.
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

} // namespace
} // namespace zk::test

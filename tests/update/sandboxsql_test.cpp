// The fence the update scripts run in: SQLite's own escape hatches stay
// shut, only pure functions may be called, a failing statement is undone
// with its own reason logged, and what a real migration does still works.
#include "core/base/clock.h"
#include "core/store/statement.h"
#include "scripts_fixture.h"
#include "support/named_rows.h"
#include "update/versaoapp.h"

#include <QFile>
#include <sqlite3.h>

namespace zk::test {
namespace {

using update::SandboxSql;

// --- refused ------------------------------------------------------------------------

struct HatchCase
{
    // PrintTo prints only this field, so each instantiated row is shown by its name.
    std::string name;
    // Stored together as one script and run in this order.
    std::vector<std::string> statements;
    QStringList refusals; // logged, one per statement, in order
};

void PrintTo(const HatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// TokenizerInsideAnExpression shows that the check reaches a call nested in another call, and
// TemporaryVirtualTable that a temp schema prefix is refused like main. In the first row, both
// statements must be logged with refusals of their own kind.
const HatchCase kHatchCases[] = {
    {"TokenizerPointerThenItsTable",
     {"SELECT fts3_tokenizer('evil', x'4141414141414141')",
      "CREATE VIRTUAL TABLE v USING fts3(a, tokenize=evil)"},
     {QStringLiteral("(refused: function fts3_tokenizer)"), QStringLiteral("(refused: virtual table fts3)")}},
    {"TokenizerAddress",
     {"select fts3_tokenizer('simple')"},
     {QStringLiteral("(refused: function fts3_tokenizer)")}},
    {"TokenizerInsideAnExpression",
     {"insert into t select length(fts3_tokenizer('simple'))"},
     {QStringLiteral("(refused: function fts3_tokenizer)")}},
    {"Fts4Table",
     {"create virtual table f using fts4(a)"},
     {QStringLiteral("(refused: virtual table fts4)")}},
    {"Fts5Table",
     {"create virtual table f using fts5(a)"},
     {QStringLiteral("(refused: virtual table fts5)")}},
    {"RtreeTable",
     {"create virtual table r using rtree(id, x0, x1)"},
     {QStringLiteral("(refused: virtual table rtree)")}},
    {"TemporaryVirtualTable",
     {"create virtual table temp.f using fts3(a)"},
     {QStringLiteral("(refused: virtual table fts3)")}},
    {"NotOnTheFunctionList",
     {"select sqlite_compileoption_get(0)"},
     {QStringLiteral("(refused: function sqlite_compileoption_get)")}},
    {"TrustedSchemaPragma",
     {"pragma trusted_schema = 1"},
     {QStringLiteral("(refused: PRAGMA trusted_schema)")}},
};

// ScriptsFixture supplies db, errors, folder and the script helpers used below; the parameter
// supplies the row.
class HatchTable : public ScriptsFixture, public ::testing::TestWithParam<HatchCase>
{
protected:
    // The schema and the rows of t, to see that a script left the file as it was.
    QString snapshot()
    {
        // The row count of t is added because the schema alone would not show a row that a script
        // inserted or deleted.
        return schema() + QStringLiteral("t rows: ") + QString::number(rows(QStringLiteral("t")));
    }
};

TEST_P(HatchTable, IsRefusedAndLoggedAndTheFileIsUnchanged)
{
    const HatchCase& c = GetParam();
    // Taken before the script is stored, so that anything the run changes shows up in the
    // comparison.
    const QString before = snapshot();
    storeScript(7, c.statements);
    // All of the row's statements run in this one call, and each refusal becomes its own logged
    // error.
    scripts().ExecutarSqlAtualizacao();

    // Equal snapshots show that the refused statements changed neither the schema nor the rows of
    // t.
    EXPECT_EQ(snapshot(), before);
    // One error per statement, all under the same label, so a row with two refused statements
    // expects two entries.
    ASSERT_EQ(errors.labels(), QStringList(c.refusals.size(), QStringLiteral("ExecutarSqlAtualizacao1")));
    for (qsizetype i = 0; i < c.refusals.size(); ++i)
        EXPECT_TRUE(errors.all()[i].message.contains(c.refusals[i])) << errors.all()[i].message.toStdString();
    // No file is left in the folder after the run, even though statements were refused.
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, HatchTable, ::testing::ValuesIn(kHatchCases), RowName{});

// Fixture for the tests below that take no parameter.
class ScriptFence : public ScriptsFixture, public ::testing::Test
{
};

// A call of a function as this SQLite lists it: type "w" ones as windows,
// the two JSON operators as operators.
QString callOf(const QString& name, const QString& type, int narg)
{
    // The JSON operators are infix, so "name(args)" would not parse; "->" becomes select '{"a":1}'
    // -> '$.a'.
    if (name == QLatin1String("->") || name == QLatin1String("->>"))
        return QStringLiteral("select '{\"a\":1}' %1 '$.a'").arg(name);
    QStringList args;
    for (int i = 0; i < (narg < 0 ? 2 : narg); ++i)
        args << QStringLiteral("1");
    // A window function can only be called with OVER, so " over ()" is added for type "w".
    return QStringLiteral("select %1(%2)%3")
        .arg(name, args.join(QLatin1Char(',')),
             type == QLatin1String("w") ? QStringLiteral(" over ()") : QString());
}

// Builds a call to every function this SQLite build lists. It then checks, both ways, that a call
// was refused exactly when funcaoPermitida rejects the name.
TEST_F(ScriptFence, EveryFunctionThisSqliteShipsIsCalledOnlyWhenAllowed)
{
    struct Call
    {
        QString function;
        QString statement;
    };
    std::vector<Call> calls;
    std::vector<std::string> statements;
    Statement list(
        db, QStringLiteral("select distinct name, type, narg from pragma_function_list order by 1, 2, 3"));
    while (list.step()) {
        const QString name = list.columnText(0);
        calls.push_back({name, callOf(name, list.columnText(1), list.columnText(2).toInt())});
        statements.push_back(calls.back().statement.toStdString());
    }
    // Guards against a short or empty list, which would let the loop below pass without checking
    // anything.
    ASSERT_GT(calls.size(), 50u);
    // All calls go in one script. This relies on the runner going on after a refused statement, as
    // the hatch rows show with one error per statement.
    storeScript(7, statements);
    scripts().ExecutarSqlAtualizacao();

    const auto logged = errors.all();
    for (const Call& call : calls) {
        bool refused = false;
        // An error is matched to its call by the bracketed statement at the end of the message, so
        // two overloads of one function are told apart. A call that failed for another reason,
        // such as bad arguments, does not count as refused.
        for (const LoggedError& e : logged)
            if (e.message.endsWith(QLatin1Char('[') + call.statement + QLatin1Char(']')) &&
                e.message.contains(QStringLiteral("(refused: function ")))
                refused = true;
        // Fails if an allowed function was refused, and also if a disallowed function ran.
        EXPECT_EQ(refused, !SandboxSql::funcaoPermitida(call.function)) << call.statement.toStdString();
    }
    // The hatches and the functions a migration needs, by name.
    for (const char* name :
         {"fts3_tokenizer", "load_extension", "sqlite_compileoption_get", "match", "rtreenode"})
        EXPECT_FALSE(SandboxSql::funcaoPermitida(QString::fromLatin1(name))) << name;
    // Functions a migration uses must stay allowed by name.
    for (const char* name :
         {"coalesce", "ifnull", "lower",    "upper", "substr",       "replace",   "length", "trim",
          "datetime", "date",   "strftime", "count", "sum",          "max",       "min",    "avg",
          "abs",      "round",  "printf",   "instr", "json_extract", "randomblob"})
        EXPECT_TRUE(SandboxSql::funcaoPermitida(QString::fromLatin1(name))) << name;
}

// --- what would run later, outside the fence -----------------------------------------

// Stops the program's own statements after far more steps than they need, so
// that a statement that never ends fails the test instead of hanging it.
class BoundedSteps
{
public:
    // Installs the handler on the connection for as long as this object lives.
    explicit BoundedSteps(Database& db) : handle_(db.handle())
    {
        // SQLite calls onSteps about every 1000 virtual machine instructions, so the limit of
        // 20000 calls allows roughly 20 million instructions.
        sqlite3_progress_handler(handle_, 1000, &BoundedSteps::onSteps, this);
    }
    // Removes the handler, so that later statements on db run unbounded and no callback reaches
    // this object after it is gone.
    ~BoundedSteps() { sqlite3_progress_handler(handle_, 0, nullptr, nullptr); }
    // Not copyable, because the handler holds the address of this very object.
    BoundedSteps(const BoundedSteps&) = delete;
    BoundedSteps& operator=(const BoundedSteps&) = delete;
    // True once the handler has interrupted a statement.
    bool stopped() const { return calls_ > kMaxCalls; }

private:
    static constexpr int kMaxCalls = 20000;
    // A non-zero return makes SQLite interrupt the running statement, which then fails. The count
    // keeps rising, so any later statement in the same scope is interrupted at its first callback.
    static int onSteps(void* self) { return ++static_cast<BoundedSteps*>(self)->calls_ > kMaxCalls ? 1 : 0; }
    sqlite3* handle_;
    int calls_ = 0;
};

// A query that never ends.
const std::string kLaterEndless =
    "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c)";

struct LaterCase
{
    std::string name;
    std::vector<std::string> statements;
    QString refusal; // logged
    bool keepsT;     // the script leaves the table t in place
};

void PrintTo(const LaterCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each row plants a trigger or a view that would fire later, on the program's own version write or
// insert into t. In the view row, t is dropped first so that the view can take its name.
const LaterCase kLaterCases[] = {
    {"EndlessTriggerOnTheVersionRecord",
     {"CREATE TRIGGER x AFTER UPDATE ON versao_app BEGIN SELECT " + kLaterEndless + "; END"},
     QStringLiteral("(refused: trigger x)"),
     true},
    {"EndlessTriggerOnAUserTable",
     {"CREATE TRIGGER x AFTER INSERT ON t BEGIN SELECT " + kLaterEndless + "; END"},
     QStringLiteral("(refused: trigger x)"),
     true},
    {"EndlessTemporaryTrigger",
     {"CREATE TEMP TRIGGER x AFTER INSERT ON main.t BEGIN SELECT " + kLaterEndless + "; END"},
     QStringLiteral("(refused: trigger x)"),
     true},
    {"EndlessViewInPlaceOfATable",
     {"DROP TABLE t", "CREATE VIEW t AS SELECT * FROM " + kLaterEndless},
     QStringLiteral("(refused: view t)"),
     false},
    {"TriggerPuttingTheVersionBack",
     {"CREATE TRIGGER x AFTER UPDATE ON versao_app BEGIN UPDATE versao_app SET versao_bd = '125'; END"},
     QStringLiteral("(refused: trigger x)"),
     true},
    {"TriggerDroppingTheProgramsInserts",
     {"CREATE TRIGGER x BEFORE INSERT ON t BEGIN SELECT RAISE(IGNORE); END"},
     QStringLiteral("(refused: trigger x)"),
     true},
    {"TriggerBuildingAHugeValue",
     {"CREATE TRIGGER x AFTER INSERT ON t BEGIN SELECT hex(zeroblob(268435456)); END"},
     QStringLiteral("(refused: trigger x)"),
     true},
};

class LaterTable : public ScriptsFixture, public ::testing::TestWithParam<LaterCase>
{
};

TEST_P(LaterTable, IsRefusedAndTheStartUpCompletes)
{
    const LaterCase& c = GetParam();
    // The recorded version starts as "125", the same text the TriggerPuttingTheVersionBack row
    // would write again.
    setRecorded(QStringLiteral("125"));
    // One script entry at kPrograma holding the row's statements. BaixarSqlAtualizacao is called
    // before ExecutarSqlAtualizacao.
    auto s = scripts(Json::array({entry(kPrograma, c.statements)}));
    s.BaixarSqlAtualizacao();
    s.ExecutarSqlAtualizacao();

    // Counts triggers and views in both main and temp, so a temporary trigger is counted too.
    ASSERT_EQ(
        db.scalar(QStringLiteral("select count(*) from (select type from sqlite_master union all "
                                 "select type from sqlite_temp_master) where type in ('trigger', 'view')"))
            .toInt(),
        0);
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao1")});
    EXPECT_TRUE(errors.all()[0].message.contains(c.refusal)) << errors.all()[0].message.toStdString();
    EXPECT_TRUE(filesIn(folder).isEmpty());

    // What the start-up and the program do next.
    {
        // Bounds only this block; the destructor removes the handler before the checks that
        // follow.
        const BoundedSteps bound(db);
        try {
            // The version write and the insert into t are what the planted triggers and view would
            // hook. An endless one would be interrupted, and the DatabaseError is turned into a
            // test failure.
            update::GravarVersaoBd(db, QString::number(kPrograma), Clock::now());
            // In the view row t is gone, so there is no insert to make.
            if (c.keepsT)
                db.execute(QStringLiteral("insert into t values (42)"));
        } catch (const DatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
        // Shows that nothing ran long enough to be interrupted.
        EXPECT_FALSE(bound.stopped());
    }
    // The record is the program's version, not "125" put back by a trigger.
    EXPECT_EQ(update::LerVersaoBd(db), QString::number(kPrograma));
    EXPECT_EQ(db.tableNames().contains(QStringLiteral("t")), c.keepsT);
    if (c.keepsT) {
        EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(a) from t")).toString(),
                  QStringLiteral("42"));
    }

    // The next start fetches nothing to run again.
    s.BaixarSqlAtualizacao();
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, LaterTable, ::testing::ValuesIn(kLaterCases), RowName{});

// --- the program's record of which scripts ran --------------------------------------

struct VersionWriteCase
{
    std::string name;
    std::string statement;
};

void PrintTo(const VersionWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// The same writes in capitals, qualified with main., as REPLACE, as ALTER, and as a temp table
// that would shadow versao_app.
const VersionWriteCase kVersionWriteCases[] = {
    {"Update", "update versao_app set versao_bd = '1'"},
    {"UpdateInCapitals", "UPDATE VERSAO_APP SET versao_bd = '1'"},
    {"Delete", "delete from versao_app"},
    {"Insert", "insert into versao_app (versao_bd) values ('999')"},
    {"ReplaceQualified", "replace into main.versao_app (rowid, versao_bd) values (1, '999')"},
    {"Drop", "drop table versao_app"},
    {"Rename", "alter table versao_app rename to velha"},
    {"AddColumn", "alter table versao_app add column x text"},
    {"TemporaryTableOverIt", "create temp table versao_app (versao_bd text)"},
};

class VersionWriteTable : public ScriptsFixture, public ::testing::TestWithParam<VersionWriteCase>
{
};

TEST_P(VersionWriteTable, IsRefusedAndTheRecordIsTheScriptsVersion)
{
    const VersionWriteCase& c = GetParam();
    setRecorded(QStringLiteral("5"));
    // The insert after the refused statement shows that a refusal doesn't stop the script's
    // remaining statements.
    storeScript(7, {c.statement, "insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();

    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao1")});
    EXPECT_TRUE(errors.all()[0].message.contains(QStringLiteral("(refused: writing ")))
        << errors.all()[0].message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    // Qualified with main., so a temp table of the same name can't answer. The single value "7" is
    // the script's version, not the recorded "5" or anything the script tried to write.
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(versao_bd) from main.versao_app")).toString(),
              QStringLiteral("7"));
    // No temp table is left behind, including one shadowing versao_app.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from sqlite_temp_master")).toInt(), 0);
    // The columns are unchanged: the table was not renamed, and x was not added.
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(name) from pragma_table_info('versao_app')"))
                  .toString(),
              QStringLiteral("versao_bd,ultima_alteracao"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, VersionWriteTable, ::testing::ValuesIn(kVersionWriteCases), RowName{});

// --- indexes on the program's record --------------------------------------------------

struct VersionIndexCase
{
    std::string name;
    std::string statement;
};

void PrintTo(const VersionIndexCase& c, std::ostream* os)
{
    *os << c.name;
}

const VersionIndexCase kVersionIndexCases[] = {
    // Evaluated by the next version write, it makes that write fail for good.
    {"FailingTheNextVersionWrite",
     "CREATE INDEX x ON versao_app (zeroblob(iif(versao_bd = '7', 0, 2000000000)))"},
    {"UniqueQualified", "create unique index main.x on versao_app (versao_bd)"},
    {"InCapitals", "CREATE INDEX X ON VERSAO_APP (ULTIMA_ALTERACAO)"},
};

class VersionIndexTable : public ScriptsFixture, public ::testing::TestWithParam<VersionIndexCase>
{
};

TEST_P(VersionIndexTable, IsRefusedAndTheStartUpRecordsTheProgram)
{
    const VersionIndexCase& c = GetParam();
    // Recorded "5" with a script at 7, so the runner's own version write follows the refused
    // index.
    setRecorded(QStringLiteral("5"));
    storeScript(7, {c.statement, "insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();

    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao1")});
    EXPECT_TRUE(errors.all()[0].message.contains(QStringLiteral("(refused: index on ")))
        << errors.all()[0].message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    // No index at all remains, whether it was qualified or spelled in capitals.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from sqlite_master where type = 'index'")).toInt(),
              0);
    // The program's next version write succeeds, which an index from the first row would otherwise
    // make fail.
    EXPECT_NO_THROW(update::GravarVersaoBd(db, QString::number(kPrograma), Clock::now()));
    EXPECT_EQ(recorded(), QString::number(kPrograma));
}

INSTANTIATE_TEST_SUITE_P(Scripts, VersionIndexTable, ::testing::ValuesIn(kVersionIndexCases), RowName{});

// --- SQLite's own tables ---------------------------------------------------------------

struct SqliteTableCase
{
    std::string name;
    std::string statement;
    QString table; // named in the refusal
};

void PrintTo(const SqliteTableCase& c, std::ostream* os)
{
    *os << c.name;
}

const SqliteTableCase kSqliteTableCases[] = {
    // Emptied, a deleted key is given out again; at its end, no row enters
    // the table again.
    {"SequenceEmptied", "delete from sqlite_sequence", QStringLiteral("sqlite_sequence")},
    {"SequenceAtItsEndInCapitals",
     "UPDATE main.SQLITE_SEQUENCE SET SEQ = 9223372036854775807 WHERE NAME = 'fila'",
     QStringLiteral("sqlite_sequence")},
    {"SequenceRowAddedQuoted",
     "insert into \"Sqlite_Sequence\" (name, seq) values ('fila', 9223372036854775807)",
     QStringLiteral("sqlite_sequence")},
    {"SequenceReplacedQualified",
     "replace into main.sqlite_sequence (rowid, name, seq) values (1, 'fila', 0)",
     QStringLiteral("sqlite_sequence")},
    // The planner's statistics: forged ones turn the program's queries away
    // from their indexes.
    {"StatisticsForged", "insert into sqlite_stat1 values ('fila', 'ix_fila', '1000000 1000000')",
     QStringLiteral("sqlite_stat1")},
    {"StatisticsCleared", "DELETE FROM main.Sqlite_Stat1", QStringLiteral("sqlite_stat1")},
    {"StatisticsDropped", "drop table \"sqlite_stat1\"", QStringLiteral("sqlite_stat1")},
    // SQLite clears the table's old statistics before it says what it analyzes.
    {"OneTableAnalyzedAgain", "analyze fila", QStringLiteral("sqlite_stat1")},
};

class SqliteTableTable : public ScriptsFixture, public ::testing::TestWithParam<SqliteTableCase>
{
protected:
    // Rows 1, 2 and 3 are inserted and 3 is deleted, so sqlite_sequence holds fila=3 while the
    // largest idpk is 2; analyze fills sqlite_stat1 for ix_fila.
    SqliteTableTable()
    {
        db.execute(QStringLiteral("create table fila (idpk integer primary key autoincrement, a integer)"));
        db.execute(QStringLiteral("create index ix_fila on fila (a)"));
        db.execute(QStringLiteral("insert into fila (a) values (1), (2), (3)"));
        db.execute(QStringLiteral("delete from fila where idpk = 3"));
        db.execute(QStringLiteral("analyze"));
    }
    QString snapshot()
    {
        // Includes the sequence and the statistics, so a change to either counts as a change.
        return schema() +
               db.scalar(QStringLiteral("select group_concat(name || '=' || seq) from sqlite_sequence"))
                   .toString() +
               QLatin1Char('\n') +
               db.scalar(QStringLiteral(
                             "select group_concat(tbl || ':' || idx || ':' || stat) from sqlite_stat1"))
                   .toString();
    }
};

TEST_P(SqliteTableTable, IsRefusedAndTheNextKeyIsStillANewOne)
{
    const SqliteTableCase& c = GetParam();
    const QString before = snapshot();
    storeScript(7, {c.statement, "insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao1")});
    // The comparison ignores case, because the statements spell these tables in capitals or quoted
    // mixed case.
    EXPECT_TRUE(
        errors.all()[0].message.contains(QStringLiteral("(refused: writing ") + c.table, Qt::CaseInsensitive))
        << errors.all()[0].message.toStdString();
    // With seq still 3 the next key is 4. Had the sequence been emptied, the deleted key 3 would
    // have been given out again.
    db.execute(QStringLiteral("insert into fila (a) values (4)"));
    EXPECT_EQ(db.lastInsertRowId(), 4);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SqliteTableTable, ::testing::ValuesIn(kSqliteTableCases), RowName{});

TEST_F(ScriptFence, WhatSqliteWritesInItsTablesForTheScriptsOwnTablesStaysAllowed)
{
    // What SQLite writes for the script's own tables is allowed. Table a gets two rows and is
    // renamed B, so sqlite_sequence holds B=2. The row for c goes when c is dropped. After "drop
    // index ib", only ib2 is left in sqlite_stat1.
    storeScript(7, {
                       "create table a (id integer primary key autoincrement, v integer)",
                       "insert into a (v) values (1)",
                       "create table c (id integer primary key autoincrement)",
                       "insert into c default values",
                       "drop table c",
                       "ALTER TABLE main.A RENAME TO \"B\"",
                       "create index ib on b (v)",
                       "create index ib2 on b (id, v)",
                       "analyze",
                       "drop index ib",
                       "analyze main",
                       "insert into b (v) values (2)",
                   });
    scripts().ExecutarSqlAtualizacao();

    for (const LoggedError& e : errors.all())
        ADD_FAILURE() << e.message.toStdString();
    EXPECT_TRUE(filesIn(folder).isEmpty());
    // B=2: a received rows 1 and 2, and the rename carried its sequence row under the new name.
    EXPECT_EQ(
        db.scalar(QStringLiteral("select group_concat(name || '=' || seq) from sqlite_sequence")).toString(),
        QStringLiteral("B=2"));
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(idx) from sqlite_stat1")).toString(),
              QStringLiteral("ib2"));
}

// --- a failing statement ------------------------------------------------------------

struct FailingCase
{
    std::string name;
    std::string statement;
    QString reason; // in the logged message
};

void PrintTo(const FailingCase& c, std::ostream* os)
{
    *os << c.name;
}

// Under OR FAIL, SQLite keeps the rows a statement changed before the conflict, so (10,'x') and
// (11,'y') would stay. The runner must undo the whole statement.
const FailingCase kFailingCases[] = {
    {"InsertOrFailKeepsNoneOfItsRows", "INSERT OR FAIL INTO dados VALUES (10,'x'),(11,'y'),(1,'dup')",
     QStringLiteral("UNIQUE constraint failed")},
    {"UpdateOrFailKeepsNoneOfItsChanges", "UPDATE OR FAIL dados SET id = 2, v = 'changed' WHERE id in (1, 5)",
     QStringLiteral("UNIQUE constraint failed")},
    {"RefusedAttachIsNamed", "attach database ':memory:' as x", QStringLiteral("(refused: ATTACH)")},
    {"RefusedPragmaIsNamed", "pragma journal_mode = delete",
     QStringLiteral("(refused: PRAGMA journal_mode)")},
    {"RefusedFunctionIsNamed", "insert into dados values (20, fts3_tokenizer('simple'))",
     QStringLiteral("(refused: function fts3_tokenizer)")},
};

class FailingTable : public ScriptsFixture, public ::testing::TestWithParam<FailingCase>
{
};

TEST_P(FailingTable, IsUndoneAndItsOwnReasonLogged)
{
    const FailingCase& c = GetParam();
    // dados starts with ids 1, 2 and 5, which every row expects to find unchanged.
    db.execute(QStringLiteral("create table dados (id integer primary key, v text)"));
    db.execute(QStringLiteral("insert into dados values (1, 'a'), (2, 'b'), (5, 'e')"));
    storeScript(7, {c.statement, "insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(
        db.scalar(QStringLiteral("select group_concat(id || v, ',') from (select * from dados order by id)"))
            .toString(),
        QStringLiteral("1a,2b,5e"));
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao1")});
    const QString message = errors.all()[0].message;
    EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
    // The logged reason is the statement's own, not a follow-on error about transaction control.
    EXPECT_FALSE(message.contains(QStringLiteral("transaction control"))) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scripts, FailingTable, ::testing::ValuesIn(kFailingCases), RowName{});

// --- what a script stores ---------------------------------------------------------------

TEST_F(ScriptFence, AValueTheScriptStoresIsTheOneTheProgramComputes)
{
    // Past a shorter length limit printf() would cut its result short, and
    // the program would later compute another value from the same text.
    const std::string value = "length(printf('%.*c', 70000000, 'x'))";
    // The value is computed inside the script and stored in v.
    storeScript(7, {"create table v (n integer)", "insert into v select " + value});
    scripts().ExecutarSqlAtualizacao();

    for (const LoggedError& e : errors.all())
        ADD_FAILURE() << e.message.toStdString();
    // Compared with the same expression evaluated on the program's connection outside the script,
    // so both must give the same length.
    EXPECT_EQ(db.scalar(QStringLiteral("select n from v")).toLongLong(),
              db.scalar(QStringLiteral("select ") + QString::fromStdString(value)).toLongLong());
}

// --- what a migration needs ---------------------------------------------------------

TEST_F(ScriptFence, ARealMigrationRunsWholeAndTheConnectionIsItsOwnAgain)
{
    // Records the connection's settings and limits before the run; the checks at the end expect
    // each one back as it was.
    sqlite3* handle = db.handle();
    int defensive = -1;
    int tokenizer = -1;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, -1, &tokenizer);
    const int length = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, -1);
    const qint64 pages = db.scalar(QStringLiteral("pragma max_page_count")).toLongLong();
    const int tempStore = db.scalar(QStringLiteral("pragma temp_store")).toInt();
    const sqlite3_int64 hardHeap = sqlite3_hard_heap_limit64(-1);
    const sqlite3_int64 softHeap = sqlite3_soft_heap_limit64(-1);

    // Traced: the upsert renames 1 to "Caneta azul", and the update turns it into "Caneta preta"
    // at 2.55+1=3.55, with Lápis at 1.0+1=2.0. The CTE puts 1, 2 and 3 into t, and the delete
    // removes 3. count(*) over () then adds 2 for each of the two artigo rows.
    storeScript(
        7,
        {
            "create table artigo (id integer primary key, nome text, preco real, criado datetime)",
            "create table artigo_log (id integer, nota text)",
            "create index ix_artigo_nome on artigo (lower(nome))",
            "insert into artigo (id, nome, preco, criado) values (1, ' Caneta ', 2.55, datetime('now'))",
            "insert into artigo (id, nome, preco, criado) select 2, 'Lápis', 1.0, date('now') "
            "where not exists (select 1 from artigo where id = 2)",
            "insert into artigo_log select id, upper(substr(nome, 1, 3)) from artigo order by id",
            "insert into artigo (id, nome) values (1, 'Caneta azul') on conflict (id) do update set nome = "
            "excluded.nome",
            "update artigo set nome = trim(replace(nome, 'azul', 'preta')), preco = ifnull(preco, 0) + "
            "abs(-1)",
            "alter table artigo add column dados text",
            "update artigo set dados = json_object('n', nome, 'tam', length(nome), 'id', printf('%05d', "
            "id))",
            "alter table artigo rename column preco to valor",
            "alter table artigo_log rename to artigo_historico",
            "alter table artigo drop column criado",
            "with recursive c(x) as (select 1 union all select x + 1 from c where x < 3) "
            "insert into t select x from c",
            "delete from t where a = (select max(a) from t)",
            "insert into t select count(*) over () from artigo",
            "pragma user_version = 7",
            "drop index ix_artigo_nome",
        });
    scripts().ExecutarSqlAtualizacao();

    for (const LoggedError& e : errors.all())
        ADD_FAILURE() << e.message.toStdString();
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_EQ(
        db.scalar(QStringLiteral("select group_concat(nome || '=' || valor, ',') from artigo")).toString(),
        QStringLiteral("Caneta preta=3.55,Lápis=2.0"));
    EXPECT_EQ(
        db.scalar(QStringLiteral("select json_extract(dados, '$.id') from artigo where id = 1")).toString(),
        QStringLiteral("00001"));
    // upper(substr(" Caneta ",1,3)) is " CA". upper changes only ASCII letters, so "Lápis" gives
    // "LáP".
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(nota, ',') from artigo_historico")).toString(),
              QStringLiteral(" CA,LáP"));
    // 1 and 2 from the CTE after the delete, then 2 and 2 from the window count over two rows.
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(a, ',') from t")).toString(),
              QStringLiteral("1,2,2,2"));
    EXPECT_EQ(db.scalar(QStringLiteral("pragma user_version")).toInt(), 7);

    // The program's own settings are back.
    int defensiveAfter = -1;
    int tokenizerAfter = -1;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensiveAfter);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, -1, &tokenizerAfter);
    // The defensive flag, the tokenizer flag, the length limit, max_page_count, temp_store and
    // both heap limits must all equal the values recorded before the run.
    EXPECT_EQ(defensiveAfter, defensive);
    EXPECT_EQ(tokenizerAfter, tokenizer);
    EXPECT_EQ(sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, -1), length);
    EXPECT_EQ(db.scalar(QStringLiteral("pragma max_page_count")).toLongLong(), pages);
    EXPECT_EQ(db.scalar(QStringLiteral("pragma temp_store")).toInt(), tempStore);
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), hardHeap);
    EXPECT_EQ(sqlite3_soft_heap_limit64(-1), softHeap);
}

} // namespace
} // namespace zk::test

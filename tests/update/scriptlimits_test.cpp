// A script cannot hang the start, fill the disk or bring the program down at
// every start: one over its time or its length limit is undone whole and set
// aside, and so is one found started at a start.
#include "scripts_fixture.h"
#include "support/named_rows.h"

#include <QFile>
#include <chrono>

namespace zk::test {
namespace {

using namespace std::chrono_literals;

const QString kSetAside = QStringLiteral("sql_7.sql.recusado");

struct LimitCase
{
    std::string name;
    std::string statement;
    QString reason; // in the logged message
    // The script's time: low only where the statement never ends, so that
    // how long the rest takes on a busy machine does not change the reason.
    std::chrono::milliseconds tempo = update::SandboxSql::Limites{}.tempo;
    qint64 crescimento = update::SandboxSql::Limites{}.crescimentoMaximo;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

const LimitCase kLimitCases[] = {
    {"EndlessQuery", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c",
     QStringLiteral("ran out of its time"), 200ms},
    // SQLite undoes the whole transaction itself when a write is stopped.
    {"EndlessInsert",
     "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c",
     QStringLiteral("ran out of its time"), 200ms},
    {"HugeRandomBlob", "CREATE TABLE grande AS SELECT randomblob(900000000)",
     QStringLiteral("over the length limit")},
    {"HugeZeroBlob", "INSERT INTO t VALUES (zeroblob(900000000))", QStringLiteral("over the length limit")},
    {"HugeText", "SELECT replace(hex(zeroblob(100000)), '0', hex(zeroblob(1000)))",
     QStringLiteral("over the length limit")},
    // Each value is well within the length limit; together they fill the disk.
    {"GrowthPastTheBound",
     "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 40) "
     "SELECT zeroblob(100000) FROM c",
     QStringLiteral("grow past its bound"), update::SandboxSql::Limites{}.tempo, 1024 * 1024},
};

class LimitTable : public ScriptsFixture, public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(LimitTable, StopsTheScriptUndoesItWholeAndSetsItAside)
{
    const LimitCase& c = GetParam();
    limites.tempo = c.tempo;
    limites.crescimentoMaximo = c.crescimento;
    const Json entries = Json::array({entry(7, {"create table novo (x integer)", "insert into t values (1)",
                                                c.statement, "insert into t values (2)"})});
    auto s = scripts(entries);
    s.BaixarSqlAtualizacao();
    s.ExecutarSqlAtualizacao();

    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    EXPECT_FALSE(db.tableNames().contains(QStringLiteral("novo")));
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
    EXPECT_TRUE(errors.all()[0].message.contains(c.reason)) << errors.all()[0].message.toStdString();
    EXPECT_EQ(screen.callsOf(QStringLiteral("ExibirMensagemAviso")).size(), 1u);
    EXPECT_EQ(filesIn(folder), QStringList{kSetAside});

    // The next start is given the same script again: it does not run.
    s.BaixarSqlAtualizacao();
    s.ExecutarSqlAtualizacao();
    EXPECT_EQ(filesIn(folder), QStringList{kSetAside});
    EXPECT_EQ(errors.all().size(), 1u);
    EXPECT_FALSE(db.inTransaction());
    // The program's own writes are bounded as before.
    EXPECT_NO_THROW(db.execute(QStringLiteral("insert into t values (zeroblob(4000000))")));
}

INSTANTIATE_TEST_SUITE_P(Scripts, LimitTable, ::testing::ValuesIn(kLimitCases), RowName{});

// --- found started ------------------------------------------------------------------

struct StartedCase
{
    std::string name;
    bool storedAgain; // the start fetched the same script before running the stored ones
};

void PrintTo(const StartedCase& c, std::ostream* os)
{
    *os << c.name;
}

const StartedCase kStartedCases[] = {
    {"MarkOnly", false},
    {"MarkAndTheSameScriptStoredAgain", true},
};

class StartedTable : public ScriptsFixture, public ::testing::TestWithParam<StartedCase>
{
};

TEST_P(StartedTable, AScriptFoundStartedIsSetAsideNotRun)
{
    const StartedCase& c = GetParam();
    const Json entries = Json::array({entry(7, {"insert into t values (1)"})});
    auto s = scripts(entries);
    s.BaixarSqlAtualizacao();
    // As the program leaves it when it ends inside the script.
    ASSERT_TRUE(
        QFile::rename(folder + QStringLiteral("/sql_7.sql"), folder + QStringLiteral("/sql_7.sql.iniciado")));
    if (c.storedAgain)
        s.BaixarSqlAtualizacao();
    s.ExecutarSqlAtualizacao();

    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
    EXPECT_TRUE(errors.all()[0].message.contains(QStringLiteral("set aside")));
    EXPECT_EQ(filesIn(folder), QStringList{kSetAside});
}

INSTANTIATE_TEST_SUITE_P(Scripts, StartedTable, ::testing::ValuesIn(kStartedCases), RowName{});

class ScriptLimits : public ScriptsFixture, public ::testing::Test
{
};

TEST_F(ScriptLimits, AScriptIsMarkedStartedWhileItRunsAndLeavesNoMark)
{
    // A refused statement is logged while the script runs: the folder is
    // looked at then.
    storeScript(7, {"select load_extension('x')", "insert into t values (1)"});
    QStringList whileRunning;
    setErrorSink([&](const QString&, const QString&, const QString&) { whileRunning = filesIn(folder); });
    scripts().ExecutarSqlAtualizacao();
    setErrorSink({});

    EXPECT_EQ(whileRunning, QStringList{QStringLiteral("sql_7.sql.iniciado")});
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(ScriptLimits, AScriptWhoseCommitFailsIsUndoneWholeAndSetAside)
{
    // Every statement passes; the deferred foreign key fails at the commit.
    const Json entries = Json::array(
        {entry(7, {"create table pai (id integer primary key)",
                   "create table filho (pai integer references pai (id) deferrable initially deferred)",
                   "insert into filho values (5)", "insert into t values (1)"})});
    auto s = scripts(entries);
    s.BaixarSqlAtualizacao();
    s.ExecutarSqlAtualizacao();

    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    EXPECT_FALSE(db.tableNames().contains(QStringLiteral("filho")));
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
    EXPECT_TRUE(errors.all()[0].message.contains(QStringLiteral("FOREIGN KEY")))
        << errors.all()[0].message.toStdString();
    EXPECT_EQ(filesIn(folder), QStringList{kSetAside});

    // The next start is given the same script again: it does not run.
    s.BaixarSqlAtualizacao();
    s.ExecutarSqlAtualizacao();
    EXPECT_EQ(filesIn(folder), QStringList{kSetAside});
    EXPECT_EQ(errors.all().size(), 1u);
}

TEST_F(ScriptLimits, ADifferentScriptForAVersionSetAsideIsStoredAndRuns)
{
    limites.tempo = 200ms;
    scripts(Json::array({entry(7, {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                                   "SELECT count(*) FROM c"})}))
        .BaixarSqlAtualizacao();
    scripts().ExecutarSqlAtualizacao();
    ASSERT_EQ(filesIn(folder), QStringList{kSetAside});

    limites = {};
    auto fixed = scripts(Json::array({entry(7, {"insert into t values (1)"})}));
    fixed.BaixarSqlAtualizacao();
    fixed.ExecutarSqlAtualizacao();
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_EQ(filesIn(folder), QStringList{kSetAside});
}

} // namespace
} // namespace zk::test

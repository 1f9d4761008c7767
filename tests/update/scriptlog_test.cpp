// The write-ahead log after each update script: given back whatever became
// of the script, and never by waiting for another connection.
#include "core/store/statement.h"
#include "scripts_fixture.h"
#include "support/named_rows.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace zk::test {
namespace {

const QString kScriptSetAside = QStringLiteral("sql_7.sql.recusado");
const std::string kAboutAMegabyte = "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 "
                                    "FROM c WHERE x < 100) SELECT randomblob(10000) FROM c";

struct LogCase
{
    std::string name;
    std::vector<std::string> statements;
    QStringList files; // left in the folder
    QString recorded;  // versao_bd afterwards
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.name;
}

const LogCase kLogCases[] = {
    {"Committed", {kAboutAMegabyte}, {}, QStringLiteral("7")},
    {"SetAsideByTheSchemaCheck",
     {kAboutAMegabyte, "create index ix_t_expressao on t (a + 1)"},
     {kScriptSetAside},
     QStringLiteral("5")},
    {"SetAsideWhenItsCommitIsRefused",
     {kAboutAMegabyte, "create table pai (id integer primary key)",
      "create table filho (pai integer references pai (id) deferrable initially deferred)",
      "insert into filho values (5)"},
     {kScriptSetAside},
     QStringLiteral("5")},
    {"SetAsideForEndingItsOwnTransaction",
     {"create table r (id integer primary key on conflict rollback)", kAboutAMegabyte,
      "insert into r values (1)", "insert into r values (1)"},
     {kScriptSetAside},
     QStringLiteral("5")},
};

class LogTable : public ScriptsFixture, public ::testing::TestWithParam<LogCase>
{
};

TEST_P(LogTable, LeavesTheLogEmpty)
{
    const LogCase& c = GetParam();
    setRecorded(QStringLiteral("5"));
    // Few pages kept in memory: the script's writes reach the log before its
    // end, as those of a script larger than the program's cache do.
    db.execute(QStringLiteral("pragma cache_size = 16"));
    storeScript(7, c.statements);
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(filesIn(folder), c.files);
    EXPECT_EQ(recorded(), c.recorded);
    const QFileInfo log(db.path() + QStringLiteral("-wal"));
    EXPECT_TRUE(log.exists());
    EXPECT_EQ(log.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(ScriptLog, LogTable, ::testing::ValuesIn(kLogCases), RowName{});

class ScriptLog : public ScriptsFixture, public ::testing::Test
{
};

int countWait(void* waits, int)
{
    ++*static_cast<int*>(waits);
    return 0; // never retry: the count alone tells a wait was asked for
}

TEST_F(ScriptLog, TheTruncationNeverWaitsForAReader)
{
    setRecorded(QStringLiteral("5"));
    storeScript(7, {"insert into t values (7)"});
    db.execute(QStringLiteral("insert into t values (1)"));
    // Another connection reads a snapshot that the log still holds.
    Database other(db.path());
    Statement reading(other, QStringLiteral("select a from t"));
    ASSERT_TRUE(reading.step());
    int waits = 0;
    sqlite3_busy_handler(db.handle(), &countWait, &waits);

    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(waits, 0);
    EXPECT_EQ(recorded(), QStringLiteral("7"));
    EXPECT_EQ(rows(QStringLiteral("t")), 2);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(ScriptLog, TheConnectionKeepsItsBusyTimeout)
{
    sqlite3_busy_timeout(db.handle(), 4321);
    storeScript(7, {"insert into t values (7)"});
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 4321);
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
}

} // namespace
} // namespace zk::test

// A script cannot hang the start, fill the disk or the memory, or bring the
// program down at every start: one over its time, its memory, its growth or
// the length limit is undone whole and set aside, and so is one found started
// at a start, and one that ended its own transaction. A disk really full
// only keeps the script (and those after it) for a later start, however many
// starts it stays full, and gets back the room the script took.
#include "scripts_fixture.h"
#include "support/named_rows.h"
#include "support/small_disk.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <sys/mount.h>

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
    qint64 memoria = update::SandboxSql::Limites{}.memoriaMaxima;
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
    // Within the program's own length limit, past the script's memory.
    {"HugeRandomBlob", "CREATE TABLE grande AS SELECT randomblob(900000000)",
     QStringLiteral("more memory than its bound")},
    {"HugeZeroBlob", "INSERT INTO t VALUES (zeroblob(2000000000))", QStringLiteral("over the length limit")},
    {"HugeText", "SELECT replace(hex(zeroblob(100000)), '0', hex(zeroblob(1000)))",
     QStringLiteral("more memory than its bound")},
    // Kept in memory, the temporary database is under the memory bound.
    {"TemporaryTablePastTheMemoryBound",
     "CREATE TEMP TABLE copia AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 400) "
     "SELECT randomblob(50000) AS b FROM c",
     QStringLiteral("more memory than its bound"), update::SandboxSql::Limites{}.tempo,
     update::SandboxSql::Limites{}.crescimentoMaximo, 4 * 1024 * 1024},
    {"SortPastTheMemoryBound",
     "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 400) "
     "SELECT length(b) FROM (SELECT randomblob(50000) AS b FROM c ORDER BY b)",
     QStringLiteral("more memory than its bound"), update::SandboxSql::Limites{}.tempo,
     update::SandboxSql::Limites{}.crescimentoMaximo, 4 * 1024 * 1024},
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
    limites.memoriaMaxima = c.memoria;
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

// --- a script that ends its own transaction ------------------------------------------

// A conflict under ROLLBACK makes SQLite undo the whole transaction by itself,
// the script's versao_bd with it; what follows would commit on its own.
struct RollbackCase
{
    std::string name;
    std::vector<std::string> statements; // between the script's first and last insert into t
    std::chrono::milliseconds tempo = update::SandboxSql::Limites{}.tempo;
    qint64 crescimento = update::SandboxSql::Limites{}.crescimentoMaximo;
};

void PrintTo(const RollbackCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kOrRollbackInsert = "INSERT OR ROLLBACK INTO dados VALUES (1, 'dup')";

const RollbackCase kRollbackCases[] = {
    {"InsertOrRollbackThenInserts", {kOrRollbackInsert, "insert into t values (2)"}},
    {"UpdateOrRollbackThenInserts",
     {"UPDATE OR ROLLBACK dados SET id = 1 WHERE id = 2", "insert into t values (2)"}},
    {"TableDeclaredOnConflictRollback", {"insert into lista values (1)", "insert into t values (2)"}},
    {"TableOfTheScriptDeclaredOnConflictRollback",
     {"create table r (id integer primary key on conflict rollback)", "insert into r values (1)",
      "insert into r values (1)", "insert into t values (2)"}},
    // Stopped after the conflict, the script must not have left rows behind.
    {"ThenATimeOut",
     {kOrRollbackInsert, "insert into t values (2)",
      "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c"},
     200ms},
    {"ThenAGrowthPastTheBound",
     {kOrRollbackInsert, "insert into t values (2)",
      "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 40) "
      "SELECT zeroblob(100000) FROM c"},
     update::SandboxSql::Limites{}.tempo,
     1024 * 1024},
};

class RollbackTable : public ScriptsFixture, public ::testing::TestWithParam<RollbackCase>
{
};

TEST_P(RollbackTable, NothingAfterItRunsAndTheScriptIsSetAside)
{
    const RollbackCase& c = GetParam();
    limites.tempo = c.tempo;
    limites.crescimentoMaximo = c.crescimento;
    db.execute(QStringLiteral("create table dados (id integer primary key, nome text)"));
    db.execute(QStringLiteral("insert into dados values (1, 'a'), (2, 'b')"));
    db.execute(QStringLiteral("create table lista (id integer primary key on conflict rollback)"));
    db.execute(QStringLiteral("insert into lista values (1)"));
    setRecorded(QStringLiteral("5"));
    std::vector<std::string> statements{"insert into t values (1)"};
    statements.insert(statements.end(), c.statements.begin(), c.statements.end());
    statements.push_back("insert into t values (3)");
    storeScript(7, statements);
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(id || nome) from dados")).toString(),
              QStringLiteral("1a,2b"));
    EXPECT_FALSE(db.tableNames().contains(QStringLiteral("r")));
    EXPECT_EQ(recorded(), QStringLiteral("5"));
    EXPECT_FALSE(db.inTransaction());
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
    const QString message = errors.all()[0].message;
    EXPECT_TRUE(message.contains(QStringLiteral("set aside: it ended its own transaction")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("nothing after it ran"))) << message.toStdString();
    EXPECT_EQ(filesIn(folder), QStringList{kSetAside});
}

INSTANTIATE_TEST_SUITE_P(Scripts, RollbackTable, ::testing::ValuesIn(kRollbackCases), RowName{});

// --- a disk really full ----------------------------------------------------------------

// The database on a small disk of its own, the scripts elsewhere, and
// versao_bd 5 (the script is for version 7).
template <typename Case>
class SmallDiskTable : public SmallDisk, public ScriptsFixture, public ::testing::TestWithParam<Case>
{
protected:
    SmallDiskTable() : ScriptsFixture(path()) {}
    void SetUp() override
    {
        if (!mounted())
            GTEST_SKIP() << "A small filesystem of its own could not be mounted (" << refusal().toStdString()
                         << "): a full disk is not tried here";
        setRecorded(QStringLiteral("5"));
    }
    // What the disk holds once the program's own writes reached the file: a
    // script that did not commit leaves it so.
    qint64 freeBeforeTheScript()
    {
        db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return free();
    }
    static constexpr double kTwoPages = 2 * 4096;
};

struct FullDiskCase
{
    std::string name;
    // Pages the connection keeps before it writes them out: few make the
    // statement meet the full disk, the program's own many make the commit.
    int cachePages;
};

void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

const FullDiskCase kFullDiskCases[] = {
    {"AtAStatement", 16},
    {"AtTheCommit", 10000},
};

using FullDiskTable = SmallDiskTable<FullDiskCase>;

TEST_P(FullDiskTable, KeepsTheScriptForTheNextStart)
{
    const FullDiskCase& c = GetParam();
    db.execute(QStringLiteral("pragma cache_size = %1").arg(c.cachePages));
    // The script needs about a megabyte: half of that is left.
    ASSERT_TRUE(fillLeaving(512 * 1024));
    storeScript(7,
                {"insert into t values (1)",
                 "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 100) "
                 "SELECT randomblob(10000) FROM c",
                 "insert into t values (2)"});
    const qint64 before = freeBeforeTheScript();
    scripts().ExecutarSqlAtualizacao();

    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
    EXPECT_TRUE(errors.all()[0].message.contains(QStringLiteral("the disk is full")))
        << errors.all()[0].message.toStdString();
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("sql_7.sql")});
    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    EXPECT_EQ(recorded(), QStringLiteral("5"));
    // The room the script took is given back while the program runs on.
    EXPECT_NEAR(double(free()), double(before), kTwoPages);
    const auto toasts = screen.callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args.value(0),
              QStringLiteral("Erro ao executar SQL na atualização do Zelkoria Impressão\r\nA atualização do "
                             "banco de dados da versão 7 aguarda o próximo início: o disco está cheio."));

    // Room again at the next start: it runs.
    ASSERT_TRUE(makeRoom());
    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(rows(QStringLiteral("t")), 102);
    EXPECT_EQ(recorded(), QStringLiteral("7"));
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, FullDiskTable, ::testing::ValuesIn(kFullDiskCases), RowName{});

// A script larger than the whole disk, and one after it, tried at starts of
// the program while the disk stays full, then once it has grown.
struct DiskFullCase
{
    std::string name;
    int startsFull;
    // A count of full disks that the earlier release left beside the script.
    bool earlierReleasesCount;
};

void PrintTo(const DiskFullCase& c, std::ostream* os)
{
    *os << c.name;
}

const DiskFullCase kDiskFullCases[] = {
    {"FullForOneStart", 1, false},
    {"FullForTwoStarts", 2, false},
    {"FullForFourStarts", 4, false},
    {"FullForOneStartWithTheEarlierReleasesCount", 1, true},
};

class DiskFullTable : public SmallDiskTable<DiskFullCase>
{
protected:
    // The disk grows under the database, as a shop's does when it is given room.
    bool grow(int megabytes)
    {
        const QByteArray options = QByteArrayLiteral("size=") + QByteArray::number(megabytes) + 'm';
        return ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
};

TEST_P(DiskFullTable, TheScriptWaitsForRoomAndTheLaterOneBehindIt)
{
    const DiskFullCase& c = GetParam();
    // About 5 MB on a disk of 3.
    storeScript(6,
                {"insert into t values (1)",
                 "INSERT INTO t WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 500) "
                 "SELECT randomblob(10000) FROM c"});
    storeScript(7, {"insert into t values (7)"});
    const QString count = folder + QStringLiteral("/sql_6.sql.disco_cheio");
    if (c.earlierReleasesCount)
        writeFile(count, QByteArray::number(free()));
    const QStringList waiting{QStringLiteral("sql_6.sql"), QStringLiteral("sql_7.sql")};
    const QString toast = QStringLiteral(
        "Erro ao executar SQL na atualização do Zelkoria Impressão\r\nA atualização do banco de "
        "dados da versão 6 aguarda o próximo início: o disco está cheio.");

    for (int start = 1; start <= c.startsFull; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        db.close(); // a new run of the program
        const qint64 before = freeBeforeTheScript();
        scripts().ExecutarSqlAtualizacao();

        EXPECT_EQ(filesIn(folder), waiting);
        EXPECT_EQ(recorded(), QStringLiteral("5"));
        EXPECT_EQ(rows(QStringLiteral("t")), 0);
        // The script took nothing from the disk: waiting costs it no room.
        EXPECT_NEAR(double(free()), double(before), kTwoPages);
        // Each start says what waits and why.
        const auto toasts = screen.callsOf(QStringLiteral("ExibirMensagemAviso"));
        ASSERT_EQ(toasts.size(), size_t(start));
        EXPECT_EQ(toasts.back().args.value(0), toast);
        EXPECT_EQ(errors.count(QStringLiteral("ExecutarSqlAtualizacao2")), start);
    }

    ASSERT_TRUE(grow(20));
    scripts().ExecutarSqlAtualizacao();
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_EQ(recorded(), QStringLiteral("7"));
    EXPECT_EQ(rows(QStringLiteral("t")), 502);
    EXPECT_EQ(db.scalar(QStringLiteral("select a from t order by rowid desc limit 1")).toInt(), 7);
}

INSTANTIATE_TEST_SUITE_P(Scripts, DiskFullTable, ::testing::ValuesIn(kDiskFullCases), RowName{});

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

TEST_F(ScriptLimits, AScriptFoundStartedAfterItsCommitIsDeletedNotReportedUnfinished)
{
    // The program ended between the script's commit and the delete of its file.
    storeScript(7, {"insert into t values (1)"});
    const QByteArray stored = readFile(folder + QStringLiteral("/sql_7.sql"));
    scripts().ExecutarSqlAtualizacao();
    writeFile(folder + QStringLiteral("/sql_7.sql.iniciado"), stored);
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_TRUE(errors.all().empty()) << errors.all()[0].message.toStdString();
    EXPECT_TRUE(screen.callsOf(QStringLiteral("ExibirMensagemAviso")).empty());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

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

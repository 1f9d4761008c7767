// The database update scripts: which entries are stored, in what form, the
// order and the fence they run in, and the markers.
#include "core/store/transaction.h"
#include "scripts_fixture.h"
#include "support/named_rows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>

namespace zk::test {
namespace {

using update::TScriptsAtualizacao;

// --- storing ----------------------------------------------------------------------

struct StoreCase
{
    std::string name;
    std::string entries; // the "sii_json_apoio" array
    QString recorded;    // versao_bd
    QStringList files;   // left in the folder
};

void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.name;
}

const StoreCase kStoreCases[] = {
    {"OnlyEntriesAboveTheRecordedVersion",
     R"([{"versao":120,"sql":["select 1"]},{"versao":130,"sql":["select 2"]}])",
     "125",
     {"sql_130.sql"}},
    {"EntriesOfLaterReleasesWait",
     R"([{"versao":130,"sql":["select 1"]},{"versao":140,"sql":["select 2"]}])",
     "125",
     {"sql_130.sql"}},
    {"RebuildWithStatementsWritesOnlyTheMarker",
     R"([{"versao":130,"refazer_bd":true,"sql":["select 1"]}])",
     "125",
     {"refazer_bd.txt"}},
    {"ResetWritesItsMarker", R"([{"versao":126,"resetar":true}])", "125", {"resetar.txt"}},
    {"AMarkerOfALaterReleaseWaits", R"([{"versao":131,"resetar":true}])", "125", {}},
    {"TheRecordedVersionItselfIsDone", R"([{"versao":125,"sql":["select 1"]}])", "125", {}},
    {"AVersionGivenAsDigitsIsRead", R"([{"versao":"128","sql":["select 1"]}])", "1.2.5", {"sql_128.sql"}},
    {"AnEmptyRecordedVersionIsZero", R"([{"versao":1,"sql":["select 1"]}])", "", {"sql_1.sql"}},
    {"EntriesThatAreNotUsableAreSkipped",
     R"([1,"x",{"sql":["select 1"]},{"versao":"abc","sql":["select 1"]},{"versao":-3,"sql":["select 1"]},{"versao":129,"sql":"select 1"}])",
     "0",
     {}},
};

class StoreTable : public ScriptsFixture, public ::testing::TestWithParam<StoreCase>
{
};

TEST_P(StoreTable, StoresWhatIsDueNow)
{
    const StoreCase& c = GetParam();
    setRecorded(c.recorded);
    scripts(Json::parse(c.entries)).BaixarSqlAtualizacao();
    EXPECT_EQ(filesIn(folder), c.files);
}

INSTANTIATE_TEST_SUITE_P(Scripts, StoreTable, ::testing::ValuesIn(kStoreCases), RowName{});

TEST(ScriptsStore, NoAnswerFromTheServiceStoresNothing)
{
    QTemporaryDir dir;
    Database db(dir.path() + QStringLiteral("/t.db"));
    TScriptsAtualizacao(db, [] { return std::optional<Json>(); },
                        {dir.path() + QStringLiteral("/sql"), 5, {}})
        .BaixarSqlAtualizacao();
    EXPECT_TRUE(filesIn(dir.path() + QStringLiteral("/sql")).isEmpty());
}

class Scripts : public ScriptsFixture, public ::testing::Test
{
};

TEST_F(Scripts, AStatementOverSeveralLinesIsStoredOnOneLineAndRunsWhole)
{
    setRecorded(QStringLiteral("0"));
    scripts(
        Json::parse(
            R"j([{"versao":2,"sql":["create table m (\n  a integer,\n  b text\n)","insert into m (a, b) values (1, 'x\ny')"]}])j"))
        .BaixarSqlAtualizacao();
    const QByteArray stored = readFile(folder + QStringLiteral("/sql_2.sql"));
    EXPECT_EQ(stored.count('\n'), 2);

    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(db.scalar(QStringLiteral("select b from m")).toString(), QStringLiteral("x\ny"));
    EXPECT_TRUE(errors.all().empty());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

// --- running ------------------------------------------------------------------------

TEST_F(Scripts, OneBadStatementAmongThreeIsLoggedAndTheOthersRun)
{
    storeScript(
        7, {"insert into t values (1)", "insert into missing values (2)", "   ", "insert into t values (3)"});
    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(rows(QStringLiteral("t")), 2);
    EXPECT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao1")});
    EXPECT_TRUE(errors.all()[0].message.contains(QStringLiteral("missing")));
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_TRUE(screen.callsOf(QStringLiteral("ExibirMensagemAviso")).empty());
}

TEST_F(Scripts, AFailingStatementLeavesNothingHalfDone)
{
    db.execute(QStringLiteral("create table u (a integer unique)"));
    db.execute(QStringLiteral("insert into u values (5)"));
    // The second statement fails on its third row: its first two rows go too.
    storeScript(
        7, {"insert into t values (1)",
            "insert into u select value from (select 1 as value union all select 2 union all select 5)"});
    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_EQ(rows(QStringLiteral("u")), 1);
}

TEST_F(Scripts, ScriptsRunInNumericOrderAndLaterReleasesWait)
{
    // By name "sql_100" comes before "sql_99"; the table is made by 99.
    storeScript(100, {"insert into n values (100)"});
    storeScript(99, {"create table n (v integer)"});
    storeScript(131, {"insert into n values (131)"});
    scripts().ExecutarSqlAtualizacao();
    EXPECT_TRUE(errors.all().empty()) << errors.all()[0].message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("n")), 1);
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("sql_131.sql")});
}

TEST_F(Scripts, TheScriptOfThisVeryReleaseRunsNow)
{
    storeScript(kPrograma, {"insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();
    EXPECT_TRUE(errors.all().empty());
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(Scripts, AScriptThatRanIsNotRunAgainBeforeTheStartUpRecordsTheProgram)
{
    // The program ends after the scripts, before the start-up writes versao_bd:
    // the next start is given the same entry, and its file may still be there.
    const Json entries = Json::array({entry(7, {"insert into t values (1)"})});
    auto s = scripts(entries);
    s.BaixarSqlAtualizacao();
    const QByteArray stored = readFile(folder + QStringLiteral("/sql_7.sql"));
    s.ExecutarSqlAtualizacao();
    writeFile(folder + QStringLiteral("/sql_7.sql"), stored);
    s.BaixarSqlAtualizacao();
    s.ExecutarSqlAtualizacao();

    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_TRUE(errors.all().empty());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(Scripts, ATemporaryTableOfTheScriptTakesNoneOfTheProgramsLaterWrites)
{
    // Named like a program table, it would hide it for the rest of the run.
    storeScript(7,
                {"create temp table t (a integer)", "insert into t values (1)",
                 "create temp table scratch as select 2 as a", "insert into main.t select a from scratch"});
    scripts().ExecutarSqlAtualizacao();
    ASSERT_TRUE(errors.all().empty());
    db.execute(QStringLiteral("insert into t values (42)"));
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(a) from main.t")).toString(),
              QStringLiteral("2,42"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from temp.sqlite_master")).toInt(), 0);
}

TEST_F(Scripts, AScriptMetByABusyDatabaseIsKeptForTheNextStart)
{
    storeScript(7, {"insert into t values (1)"});
    sqlite3_busy_timeout(db.handle(), 0);
    {
        Database other(dir.path() + QStringLiteral("/test.db"));
        const Transaction holdsTheWriteLock(other);
        scripts().ExecutarSqlAtualizacao();
    }
    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("sql_7.sql")});
    const auto toasts = screen.callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].args.value(0).endsWith(
        QStringLiteral("\r\nA atualização do banco de dados da versão 7 aguarda o próximo início: o banco de "
                       "dados está em uso por outro programa.")))
        << toasts[0].args.value(0).toStdString();

    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

// A temporary table of the script, whatever it is, is gone once the script
// committed; the program's next write reaches its own table.
struct TemporaryCase
{
    std::string name;
    std::vector<std::string> statements;
};

void PrintTo(const TemporaryCase& c, std::ostream* os)
{
    *os << c.name;
}

const TemporaryCase kTemporaryCases[] = {
    {"AutoincrementTable",
     {"create temp table seq (id integer primary key autoincrement, a integer)",
      "insert into seq (a) values (2)", "insert into main.t select a from seq"}},
    // SQLite's own sqlite_sequence comes between the two in the temporary schema.
    {"AutoincrementThenOneNamedLikeAProgramTable",
     {"create temp table seq (id integer primary key autoincrement)", "insert into seq default values",
      "create temp table t (a integer)", "insert into main.t values (2)"}},
    {"IndexedAndAnalyzed",
     {"create temp table x (a integer)", "create index temp.ix on x (a)", "insert into x values (2)",
      "analyze temp", "insert into main.t select a from x"}},
};

class TemporaryTable : public ScriptsFixture, public ::testing::TestWithParam<TemporaryCase>
{
};

TEST_P(TemporaryTable, IsGoneAfterTheScriptWhichCommitsAndIsNotKept)
{
    const TemporaryCase& c = GetParam();
    setRecorded(QStringLiteral("5"));
    storeScript(7, c.statements);
    scripts().ExecutarSqlAtualizacao();

    for (const LoggedError& e : errors.all())
        ADD_FAILURE() << e.message.toStdString();
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_EQ(recorded(), QStringLiteral("7"));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from temp.sqlite_master")).toInt(), 0);
    db.execute(QStringLiteral("insert into t values (42)"));
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(a) from main.t")).toString(),
              QStringLiteral("2,42"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, TemporaryTable, ::testing::ValuesIn(kTemporaryCases), RowName{});

// --- a script kept for the next start ------------------------------------------------

TEST_F(Scripts, AKeptScriptKeepsTheLaterOnesWaitingBehindIt)
{
    setRecorded(QStringLiteral("5"));
    storeScript(7, {"insert into t values (7)"});
    storeScript(8, {"insert into t values (8)"});
    sqlite3_busy_timeout(db.handle(), 0);
    // The database is busy for the first script only: the writer ends as soon
    // as that script's failure is logged.
    auto other = std::make_unique<Database>(dir.path() + QStringLiteral("/test.db"));
    auto holdsTheWriteLock = std::make_unique<Transaction>(*other);
    QStringList logged;
    setErrorSink([&](const QString& message, const QString&, const QString& label) {
        logged << label + QStringLiteral(": ") + message;
        holdsTheWriteLock.reset();
    });
    scripts().ExecutarSqlAtualizacao();
    setErrorSink({});
    other.reset();

    ASSERT_EQ(logged.size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("ExecutarSqlAtualizacao2: "))) << logged[0].toStdString();
    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    EXPECT_EQ(recorded(), QStringLiteral("5"));
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("sql_7.sql"), QStringLiteral("sql_8.sql")}));

    // The next start runs the kept one first.
    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(a) from t")).toString(), QStringLiteral("7,8"));
    EXPECT_EQ(recorded(), QStringLiteral("8"));
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(Scripts, TheStartUpsRecordWaitsForAKeptScript)
{
    setRecorded(QStringLiteral("5"));
    storeScript(7, {"insert into t values (7)"});
    sqlite3_busy_timeout(db.handle(), 0);
    auto s = scripts();
    {
        Database other(dir.path() + QStringLiteral("/test.db"));
        const Transaction holdsTheWriteLock(other);
        s.ExecutarSqlAtualizacao();
    }
    s.RegistrarVersaoBd(QString::number(kPrograma));
    EXPECT_EQ(recorded(), QStringLiteral("5"));
    EXPECT_EQ(filesIn(folder),
              (QStringList{QStringLiteral("atualizacao_130.concluida"), QStringLiteral("sql_7.sql")}));
    // Nothing is left to fetch: the next start needs no Internet.
    EXPECT_TRUE(scripts().AtualizacaoConcluida());

    // The next start: the script runs, then the start-up records the program.
    s.ExecutarSqlAtualizacao();
    s.RegistrarVersaoBd(QString::number(kPrograma));
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_EQ(recorded(), QString::number(kPrograma));
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_FALSE(s.AtualizacaoConcluida());
}

TEST_F(Scripts, AnUpdateDoneByAnEarlierReleaseLeavesThisOnesToFetch)
{
    // Release 120 kept its script; 130 is installed before it could run.
    setRecorded(QStringLiteral("5"));
    storeScript(7, {"insert into t values (7)"});
    ::chmod(folder.toLocal8Bit().constData(), 0777);
    TScriptsAtualizacao anterior(db, {}, {folder, 120, limites});
    anterior.ExecutarSqlAtualizacao();
    anterior.RegistrarVersaoBd(QStringLiteral("120"));
    ASSERT_TRUE(anterior.AtualizacaoConcluida());

    EXPECT_FALSE(scripts().AtualizacaoConcluida());
}

TEST_F(Scripts, ADatabaseJustMadeRecordsTheProgramWhateverWaits)
{
    // Rebuilt or reset: the schema is this version's, a script left for an
    // older one is not its own.
    storeScript(7, {"insert into t values (7)"});
    db.execute(QStringLiteral("delete from versao_app"));
    scripts().RegistrarVersaoBd(QString::number(kPrograma));
    EXPECT_EQ(recorded(), QString::number(kPrograma));

    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

using namespace std::string_literals;

// SQLite reads a statement only up to a NUL character.
struct NulLineCase
{
    std::string name;
    std::string statement;
};

void PrintTo(const NulLineCase& c, std::ostream* os)
{
    *os << c.name;
}

const NulLineCase kNulLineCases[] = {
    {"AtTheStart", "\0insert into t values (9)"s},
    {"Inside", "insert into t values (9)\0x"s},
    {"AtTheEnd", "insert into t values (9)\0"s},
    // SQLite ends the literal at the NUL and names only the text before it.
    {"InsideAStringLiteral", "insert into t values ('a\0b')"s},
};

class NulLineTable : public ScriptsFixture, public ::testing::TestWithParam<NulLineCase>
{
};

TEST_P(NulLineTable, IsRefusedAndTheRestOfTheScriptRuns)
{
    const NulLineCase& c = GetParam();
    storeScript(7, {c.statement, "insert into t values (1)"});
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(a) from t")).toString(), QStringLiteral("1"));
    ASSERT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao1")});
    EXPECT_TRUE(errors.all()[0].message.contains(QStringLiteral("NUL")))
        << errors.all()[0].message.toStdString();
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, NulLineTable, ::testing::ValuesIn(kNulLineCases), RowName{});

TEST_F(Scripts, AFolderOthersCanWriteIsNotRunAndTheUserIsTold)
{
    storeScript(7, {"insert into t values (1)"});
    ::chmod(folder.toLocal8Bit().constData(), 0777);
    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(rows(QStringLiteral("t")), 0);
    EXPECT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao2")});
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("sql_7.sql")});
    const auto toasts = screen.callsOf(QStringLiteral("ExibirMensagemAviso"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args,
              (QStringList{QStringLiteral("Erro ao executar SQL na atualização do Zelkoria Impressão\r\n"
                                          "A atualização do banco de dados da versão 7 aguarda o próximo "
                                          "início: a pasta %1 pertence a outro usuário ou pode ser alterada "
                                          "por outros usuários.")
                               .arg(folder),
                           QStringLiteral("erro"), QStringLiteral("TopCentro"), QStringLiteral("5")}));
}

TEST_F(Scripts, ALineThatIsNotAStoredStatementIsLoggedAndSkipped)
{
    writeFile(folder + QStringLiteral("/sql_7.sql"),
              "insert into t values (9)\n\"insert into t values (1)\"\n");
    scripts().ExecutarSqlAtualizacao();
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_EQ(errors.labels(), QStringList{QStringLiteral("ExecutarSqlAtualizacao1")});
}

// --- the fence ---------------------------------------------------------------------

struct FenceCase
{
    std::string name;
    std::string statement; // "%1" is a path in the test's folder
    bool refused;
};

void PrintTo(const FenceCase& c, std::ostream* os)
{
    *os << c.name;
}

const FenceCase kFenceCases[] = {
    {"Attach", "attach database '%1' as x", true},
    {"VacuumInto", "vacuum into '%1'", true},
    {"Detach", "detach database main", true},
    {"WritableSchema", "pragma writable_schema=1", true},
    {"JournalMode", "PRAGMA journal_mode=DELETE", true},
    {"LoadExtension", "select load_extension('%1')", true},
    {"CommitOfTheScriptsTransaction", "commit", true},
    {"Savepoint", "savepoint s", true},
    {"TwoStatementsOnOneLine", "insert into t values (7); attach database '%1' as x", true},
    {"TableInfo", "pragma table_info(t)", false},
    {"AllowedPragmaInCapitals", "PRAGMA USER_VERSION = 3", false},
    {"AlterTable", "alter table t add column b text", false},
    {"CreateIndex", "create index ix_t on t (a)", false},
};

class FenceTable : public ScriptsFixture, public ::testing::TestWithParam<FenceCase>
{
};

TEST_P(FenceTable, RefusedStatementsAreLoggedAndTheRestOfTheScriptRuns)
{
    const FenceCase& c = GetParam();
    const QString outside = dir.path() + QStringLiteral("/outside.db");
    const QString statement = QString::fromStdString(c.statement).replace(QStringLiteral("%1"), outside);
    storeScript(7, {statement.toStdString(), "insert into t (a) values (1)"});
    scripts().ExecutarSqlAtualizacao();

    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(errors.count(QStringLiteral("ExecutarSqlAtualizacao1")), c.refused ? 1 : 0);
    EXPECT_TRUE(filesIn(folder).isEmpty());
    // The connection is its own again afterwards.
    EXPECT_NO_THROW(db.execute(QStringLiteral("pragma journal_mode=WAL")));
}

INSTANTIATE_TEST_SUITE_P(Scripts, FenceTable, ::testing::ValuesIn(kFenceCases), RowName{});

// --- markers -----------------------------------------------------------------------

TEST_F(Scripts, MarkersAreReadWithTheResetWinningAndRemovedTogether)
{
    auto s = scripts();
    EXPECT_EQ(s.LerMarcadorAtualizacao(), QString());
    writeFile(folder + QStringLiteral("/refazer_bd.txt"), {});
    EXPECT_EQ(s.LerMarcadorAtualizacao(), QStringLiteral("refazer_bd"));
    writeFile(folder + QStringLiteral("/resetar.txt"), {});
    EXPECT_EQ(s.LerMarcadorAtualizacao(), QStringLiteral("resetar"));
    s.RemoverMarcadoresAtualizacao();
    EXPECT_EQ(s.LerMarcadorAtualizacao(), QString());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

} // namespace
} // namespace zk::test

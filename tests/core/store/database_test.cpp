#include "core/store/criarquery.h"
#include "core/store/database.h"
#include "core/store/memtable.h"
#include "core/store/query.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"
#include "support/named_rows.h"
#include "support/temp_data_root.h"

#include <QFile>
#include <atomic>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class DatabaseTest : public zk::test::TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        file = path("t.db");
        db = std::make_unique<zk::Database>(file);
        db->execute(
            "create table t (id INTEGER PRIMARY KEY, nome VARCHAR(20) COLLATE NOCASE, valor FLOAT(15,2), "
            "quando DATETIME, grande BIGINT, flag VARCHAR(1) DEFAULT 'N')");
    }
    QString file;
    std::unique_ptr<zk::Database> db;
};

TEST_F(DatabaseTest, ConnectionUsesWalNormalSyncForeignKeysAndBusyTimeout)
{
    EXPECT_EQ(db->scalar("pragma journal_mode").toString(), "wal");
    EXPECT_EQ(db->scalar("pragma synchronous").toInt(), 1); // NORMAL
    EXPECT_EQ(db->scalar("pragma foreign_keys").toInt(), 1);
    // Both values are counts SQLite reads as milliseconds for the timeout and pages for the cache.
    EXPECT_EQ(db->scalar("pragma busy_timeout").toInt(), 10000);
    EXPECT_EQ(db->scalar("pragma cache_size").toInt(), 10000);
}

TEST_F(DatabaseTest, TextWithTwoStatementsIsRefusedAndRunsNothing)
{
    db->execute("insert into t (id, nome) values (1, 'a')");
    // The whole text is refused before any part runs, which the unchanged count below confirms.
    EXPECT_THROW(zk::Statement(*db, QString("select 1; delete from t")), zk::DatabaseError);
    EXPECT_THROW(db->execute("delete from t; delete from t"), zk::DatabaseError);
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 1);
    // A trailing semicolon or comment is still one statement.
    EXPECT_NO_THROW(db->execute("delete from t where id = 9; -- nothing"));
}

// SQLite reads a text only up to a NUL character: what follows it can never
// be read, so the text is refused instead of asked about again and again.
struct NulTextCase
{
    // Shown by PrintTo and used as the suffix of each instantiated test name.
    std::string name;
    QString sql;
};

// Lets googletest print a case by its name instead of dumping the bytes of its SQL.
void PrintTo(const NulTextCase& c, std::ostream* os)
{
    *os << c.name;
}

// The NUL is put in with arg because a NUL inside the literal would end the string there.
const NulTextCase kNulTextCases[] = {
    {"AtTheStart", QStringLiteral("%1insert into t (id) values (1)").arg(QChar(0))},
    {"Inside", QStringLiteral("insert into t (id) values (1)%1x").arg(QChar(0))},
    {"AtTheEnd", QStringLiteral("insert into t (id) values (1)%1").arg(QChar(0))},
    {"AfterASemicolon", QStringLiteral("insert into t (id) values (1);%1").arg(QChar(0))},
};

// Reading such a text runs no step of SQLite's machine, so nothing of
// SQLite's own would stop a loop that asks again and again, and a test of it
// would only end at CTest's time-out. SQLite enters the connection's mutex
// at every prepare, though: each text is first prepared in a child process
// that counts those entries and ends itself past a bound far above what one
// statement takes, so such a loop fails the test within so many rounds,
// however fast the machine.
namespace countedprepares {

// Far above the mutex entries one prepare needs, yet reached quickly by a loop that never stops.
constexpr long kMostEntries = 100'000;
// Exit codes of the child, read back by describe; they start at 10, apart from 0 and 1.
enum Outcome
{
    Refused = 10,
    RefusedForAnotherReason,
    Accepted,
    WentRoundAndRound,
    NoCountingMutex,
};

// SQLite's own mutex methods, kept so the wrappers can forward to them.
sqlite3_mutex_methods sqliteMutex;
// Atomic because SQLite may enter its mutexes from any thread.
std::atomic<long> entries = 0;

void countEntry()
{
    // _exit ends the child at once, from inside SQLite's call, with a code the parent recognizes.
    if (++entries > kMostEntries)
        _exit(WentRoundAndRound);
}

void enter(sqlite3_mutex* m)
{
    countEntry();
    sqliteMutex.xMutexEnter(m);
}

int tryEnter(sqlite3_mutex* m)
{
    countEntry();
    return sqliteMutex.xMutexTry(m);
}

// In the child: SQLite set up again with the counting mutex, then the text
// prepared on a new connection to the file.
[[noreturn]] void prepareCounted(const QString& file, const QByteArray& sqlUtf8)
{
    // sqlite3_config only takes effect while SQLite is shut down; initializing first makes
    // GETMUTEX return the methods initialization chose.
    sqlite3_initialize();
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_GETMUTEX, &sqliteMutex);
    // The copy keeps every other method; only enter and try are wrapped.
    sqlite3_mutex_methods counted = sqliteMutex;
    counted.xMutexEnter = &enter;
    counted.xMutexTry = &tryEnter;
    if (sqlite3_config(SQLITE_CONFIG_MUTEX, &counted) != SQLITE_OK || sqlite3_initialize() != SQLITE_OK)
        _exit(NoCountingMutex);
    try {
        zk::Database db(file);
        // The connection opens before the count is reset, so only the prepare below is counted.
        db.open();
        entries = 0;
        zk::Statement statement(db,
                                std::string_view(sqlUtf8.constData(), static_cast<size_t>(sqlUtf8.size())));
        // A zero count means the wrappers never ran, so the result says nothing about looping.
        _exit(entries > 0 ? Accepted : NoCountingMutex);
    } catch (const zk::DatabaseError& e) {
        _exit(QString::fromUtf8(e.what()).contains(QStringLiteral("NUL")) ? Refused
                                                                          : RefusedForAnotherReason);
    } catch (...) {
        _exit(RefusedForAnotherReason);
    }
}

const char* describe(int status)
{
    if (!WIFEXITED(status))
        return "the child did not exit";
    switch (WEXITSTATUS(status)) {
    case Refused:
        return "refused, naming the NUL";
    case RefusedForAnotherReason:
        return "refused for another reason";
    case Accepted:
        return "accepted";
    case WentRoundAndRound:
        return "prepared again and again";
    case NoCountingMutex:
        return "SQLite took no counting mutex";
    default:
        return "exited with an unknown code";
    }
}

// What became of the text prepared in a child process on the file, which
// no connection of this process may hold open.
const char* preparedInAChild(const QString& file, const QString& sql)
{
    // Encoded before the fork, so the child only has to prepare it.
    const QByteArray utf8 = sql.toUtf8();
    const pid_t child = fork();
    if (child < 0)
        return "no child process";
    if (child == 0)
        prepareCounted(file, utf8);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return "the child was lost";
    return describe(status);
}

} // namespace countedprepares

class NulTextTable : public DatabaseTest, public ::testing::WithParamInterface<NulTextCase>
{
};

TEST_P(NulTextTable, IsRefusedNamingTheNulAndTheConnectionGoesOn)
{
    const NulTextCase& c = GetParam();
    // Closing meets preparedInAChild's condition; the fixture connection reopens when used below.
    db->close();
    ASSERT_STREQ(countedprepares::preparedInAChild(file, c.sql), "refused, naming the NUL");
    try {
        // The same text in this process must also be refused with a message naming the NUL.
        db->execute(c.sql);
        ADD_FAILURE() << "the text was run";
    } catch (const zk::DatabaseError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("NUL")) << e.what();
    }
    const QByteArray utf8 = c.sql.toUtf8();
    // The explicit size keeps the NUL inside the view passed to Statement.
    EXPECT_THROW(zk::Statement(*db, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))),
                 zk::DatabaseError);
    // Nothing ran, and the connection is free for the next statement.
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 0);
}

// RowName names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Statements, NulTextTable, ::testing::ValuesIn(kNulTextCases), zk::test::RowName{});

TEST_F(DatabaseTest, BoundValuesAreDataNeverSql)
{
    const QString hostile = "x'); drop table t; --\"\\";
    // Both ":id" and the bare "nome" bind, so a parameter name may omit the leading colon.
    db->execute("insert into t (id, nome) values (:id, :nome)", {{":id", 1}, {"nome", hostile}});
    EXPECT_EQ(db->scalar("select nome from t where id = :id", {{":id", 1}}).toString(), hostile);
    // A name the statement lacks throws instead of being ignored.
    EXPECT_THROW(db->execute("insert into t (id) values (:id)", {{":nope", 1}}), zk::DatabaseError);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommittedAndNestsAsSavepoint)
{
    {
        // Destroyed without commit, so its insert is rolled back.
        zk::Transaction tr(*db);
        db->execute("insert into t (id) values (1)");
    }
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 0);
    {
        zk::Transaction outer(*db);
        db->execute("insert into t (id) values (1)");
        {
            // The uncommitted inner one rolls back only id 2; the outer commit keeps id 1.
            zk::Transaction inner(*db);
            db->execute("insert into t (id) values (2)");
        }
        outer.commit();
    }
    EXPECT_EQ(db->scalar("select group_concat(id) from t").toString(), "1");
}

TEST_F(DatabaseTest, ForeignKeysOffRefusedInsideATransaction)
{
    zk::Transaction tr(*db);
    EXPECT_THROW(zk::ForeignKeysOff off(*db), zk::DatabaseError);
}

TEST_F(DatabaseTest, QueryFieldsCarryTypeFamilyAndSource)
{
    db->execute("insert into t (id, nome, valor, quando, grande) values (1, 'a', 2.5, '2024-03-05 14:07:09', "
                "3000000000)");
    zk::Query q(*db, "select id, nome, valor, quando, grande, flag, id * 2 as dobro from t");
    q.open();
    struct Case
    {
        const char* name;
        zk::FieldType type;
        const char* table;
    };
    const Case cases[] = {
        {"id", zk::FieldType::Integer, "t"},      {"nome", zk::FieldType::Text, "t"},
        {"valor", zk::FieldType::Float, "t"},     {"quando", zk::FieldType::DateTime, "t"},
        {"grande", zk::FieldType::LargeInt, "t"}, {"dobro", zk::FieldType::LargeInt, ""},
    };
    for (const auto& c : cases) {
        const int i = q.fieldIndex(c.name);
        ASSERT_GE(i, 0) << c.name;
        EXPECT_EQ(q.fieldDef(i).type, c.type) << c.name;
        EXPECT_EQ(q.fieldDef(i).table, c.table) << c.name;
    }
    // Field names match regardless of case; 3000000000 does not fit in 32 bits.
    EXPECT_EQ(q.field("GRANDE").asLargeInt(), 3000000000LL);
    // Text forms use a comma decimal and day-first dates with slashes.
    EXPECT_EQ(q.field("valor").asString(), "2,5");
    EXPECT_EQ(q.field("quando").asString(), "05/03/2024 14:07:09");
    EXPECT_EQ(q.field("quando").asDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
}

TEST_F(DatabaseTest, QueryAppendEditDeleteWriteTheTable)
{
    zk::Query q(*db, "select * from t where id = :id");
    q.setParam(":id", 7);
    q.open();
    // No row 7 exists yet, so the result starts empty.
    EXPECT_TRUE(q.eof());
    q.append();
    q.field("id").setAsInteger(7);
    q.field("nome").setAsString("it's \"quoted\"");
    q.field("quando").setAsString("05/03/2024 14:07");
    q.post();
    // The column default was read back into the row.
    EXPECT_EQ(q.field("flag").asString(), "N");
    // The day-first text was stored in ISO form with seconds added.
    EXPECT_EQ(db->scalar("select quando from t where id = 7").toString(), "2024-03-05 14:07:00");

    q.edit();
    // Dot as thousands separator and comma as decimal: "1.234,5" becomes 1234.5.
    q.field("valor").setAsString("1.234,5");
    q.post();
    EXPECT_DOUBLE_EQ(db->scalar("select valor from t where id = 7").toDouble(), 1234.5);
    EXPECT_EQ(db->scalar("select nome from t where id = 7").toString(), "it's \"quoted\"");

    q.remove();
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 0);
}

TEST_F(DatabaseTest, TableWithoutKeyIsEditedByItsOldValues)
{
    db->execute("create table v (versao_bd VARCHAR(10), ultima_alteracao DATETIME)");
    db->execute("insert into v values ('1.0', null)");
    db->execute("insert into v values ('1.0', null)");
    zk::Query q(*db, "select * from v");
    q.open();
    q.edit();
    q.field("versao_bd").setAsString("2.0");
    q.post();
    // With no key the row is found by its old values; two rows are identical yet only one changes,
    // giving "2.0,1.0".
    EXPECT_EQ(db->scalar("select group_concat(versao_bd) from v").toString(), "2.0,1.0");
}

TEST_F(DatabaseTest, ResultOfSeveralTablesIsReadOnly)
{
    db->execute("create table u (uid INTEGER PRIMARY KEY, t_id INTEGER)");
    db->execute("insert into t (id) values (1)");
    db->execute("insert into u values (1, 1)");
    zk::Query q(*db, "select * from t join u on u.t_id = t.id");
    q.open();
    q.edit();
    q.field("nome").setAsString("x");
    // A result joining two tables cannot name one table to write, so posting throws.
    EXPECT_THROW(q.post(), zk::DatabaseError);
}

TEST_F(DatabaseTest, WrongValueForATypedFieldIsRefused)
{
    zk::Query q(*db, "select * from t");
    q.open();
    q.append();
    EXPECT_THROW(q.field("id").setAsString("abc"), zk::DatabaseError);
    // A day past the end of the month is refused; empty text in a float field stores NULL.
    EXPECT_THROW(q.field("quando").setAsString("31/02/2024"), zk::DatabaseError);
    q.field("valor").setAsString("");
    EXPECT_TRUE(q.field("valor").isNull());
}

TEST_F(DatabaseTest, CriarQueryOpensWhenTheStatementReturnsColumns)
{
    db->execute("insert into t (id, nome) values (1, 'delete me')");
    struct Case
    {
        const char* sql;
        bool opened;
        int rows;
    };
    const Case cases[] = {
        {"select nome from t where nome like '%delete%'", true, 1},
        {"select 'update' as x, 'insert' as y", true, 1},
        {"   \t\n ", false, 0},
        {"pragma foreign_keys = off", false, 0},
        {"pragma foreign_keys", true, 1},
    };
    for (const auto& c : cases) {
        auto q = zk::CriarQuery(db.get(), c.sql);
        EXPECT_EQ(q->isActive(), c.opened) << c.sql;
        EXPECT_EQ(q->recordCount(), c.rows) << c.sql;
    }
    auto q = zk::CriarQuery(*db, "update t set nome = :n", {{":n", "x"}});
    EXPECT_EQ(q->rowsAffected(), 1);
    // LiberarObjeto frees the query and sets the pointer it was given to null.
    zk::LiberarObjeto(q);
    EXPECT_EQ(q, nullptr);
    EXPECT_THROW(zk::CriarQuery(*db, "select * from nao_existe"), zk::DatabaseError);
}

TEST_F(DatabaseTest, ClosingTheConnectionInvalidatesItsStatementsAndReopensOnUse)
{
    zk::Statement st(*db, QString("select 1"));
    db->close();
    EXPECT_FALSE(db->isOpen());
    // A statement prepared before closing throws; the connection itself reopens on the next use.
    EXPECT_THROW(st.step(), zk::DatabaseError);
    EXPECT_EQ(db->scalar("select 41 + 1").toInt(), 42);
    EXPECT_TRUE(db->isOpen());
}

TEST_F(DatabaseTest, ExclusiveUseClosesEveryConnectionOnTheFileAndHoldsOthersBack)
{
    zk::Database second(file);
    second.open();
    EXPECT_EQ(zk::Database::openConnectionCount(file), 2);
    std::atomic<bool> reopened{false};
    std::thread other;
    {
        // While held, every connection on the file is closed and none may reopen; the wait below
        // shows the thread held back.
        zk::ExclusiveFileUse hold(file);
        EXPECT_EQ(zk::Database::openConnectionCount(file), 0);
        other = std::thread([&] {
            second.scalar("select 1");
            reopened = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(reopened.load());
        // The files are removed while held, so the waiting connection must create a new file when
        // released.
        QFile::remove(file);
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
    }
    other.join();
    EXPECT_TRUE(reopened.load());
    // The waiting connection opened the new (empty) file, not the deleted one.
    EXPECT_TRUE(second.tableNames().isEmpty());
}

TEST_F(DatabaseTest, ManyThreadsWritingThroughOneConnection)
{
    std::vector<std::thread> threads;
    // Eight threads of 100 inserts each, with ids t*1000+i that never repeat, give 800 rows.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 100; ++i) {
                zk::Transaction tr(*db);
                db->execute("insert into t (id, nome) values (:id, 'x')", {{":id", t * 1000 + i}});
                tr.commit();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 800);
}

TEST(MemTable, SameFieldAndRowInterface)
{
    zk::MemTable m;
    m.addField("codigo", zk::FieldType::Integer);
    m.addField("nome", zk::FieldType::Text);
    m.addField("data", zk::FieldType::Date);
    m.open();
    for (int i = 1; i <= 3; ++i) {
        m.append();
        m.field("codigo").setAsInteger(i);
        m.field("nome").setAsString(QString("n%1").arg(i));
        m.field("data").setAsString("2024-03-05");
        m.post();
    }
    zk::IDataSet& ds = m;
    int sum = 0;
    for (ds.first(); !ds.eof(); ds.next())
        sum += ds.field("codigo").asInteger();
    EXPECT_EQ(sum, 6);
    ds.first();
    // A date set in ISO form reads back day first with slashes.
    EXPECT_EQ(ds.field("data").asString(), "05/03/2024");
    m.edit();
    m.field("nome").setAsString("mudou");
    // cancel drops the edit, so the name reads back as before.
    m.cancel();
    EXPECT_EQ(m.field("nome").asString(), "n1");
    // Fields cannot be added once the table is open.
    EXPECT_THROW(m.addField("x", zk::FieldType::Text), zk::DatabaseError);
}

} // namespace

/*
 * Runs the data module TDm against a fresh data root for each test and checks what it leaves in
 * SQL and on disk. Each test builds a TDm, which owns the main connection returned by Conexao()
 * and becomes TDm::instance() while it lives. The tests cover first use and folder permissions,
 * negative keys, the query fallback, and rebuilding while saving and restoring local tables. They
 * also cover extra hub connections that delete and rebuild must close, damaged files set aside in
 * backup and replaced, and the internet check. A RecordingScreen is built before the TDm so that
 * messages shown while the file opens are caught.
 */
#include "core/base/api.h"
#include "core/base/errorsink.h"
#include "core/base/json.h"
#include "core/store/criarquery.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "store_test_helpers.h"
#include "support/event_wait.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Paths are relative to the temporary root set up by TempDataRoot, so every test starts with no
// database folder.
class DataModuleTest : public zk::test::TempDataRoot
{
protected:
    QString dbFile() { return path("DatabaseEtiquetas/database.db"); }
    // Gives the JSON file where ClearDB(true) saves a local table; "config" gives
    // table/config.json under the root.
    QString tableFile(const char* name) { return path(QString("table/%1.json").arg(name)); }
    // The table name is joined straight into the SQL, so only names fixed in these tests are
    // passed.
    static int count(zk::Database& db, const QString& table)
    {
        return db.scalar("select count(*) from " + table).toInt();
    }
    // sqlite_sequence is SQLite's own bookkeeping table for AUTOINCREMENT keys. Removing it keeps
    // the expected count at the 30 schema tables.
    static QStringList schemaTables(zk::Database& db)
    {
        QStringList names = db.tableNames();
        names.removeAll("sqlite_sequence");
        return names;
    }
};

TEST_F(DataModuleTest, FirstUseCreatesTheFolderTheFileAndEveryTable)
{
    zk::TDm dm;
    // Building the TDm does not create the file. The first use of the connection does, in the next
    // line, so the check must come before it.
    EXPECT_FALSE(QFile::exists(dbFile()));
    EXPECT_EQ(schemaTables(dm.Conexao()).size(), 30);
    EXPECT_TRUE(QFile::exists(dbFile()));
    EXPECT_EQ(zk::TDm::instance(), &dm);
    // WAL mode is why the damaged-file tests also write and expect database.db-wal and
    // database.db-shm beside the main file.
    EXPECT_EQ(dm.Conexao().scalar("pragma journal_mode").toString(), "wal");
}

TEST_F(DataModuleTest, TheDatabaseFoldersAreTheUsersAloneWhateverTheUmask)
{
    // With a umask of 0, any mode the code does not set itself would show up as readable by group
    // and others. The old mask is restored after the module closes.
    const mode_t previous = ::umask(0);
    {
        zk::TDm dm;
        dm.Conexao().execute("select 1");
        // DeleteDB is called only so that the backup folder exists and its mode can be checked
        // too.
        dm.DeleteDB(); // makes the backup folder
    }
    ::umask(previous);
    for (const char* folder : {"DatabaseEtiquetas", "DatabaseEtiquetas/backup"}) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path(folder)).constData(), &st), 0) << folder;
        // 0700 means read, write and search for the owner and nothing for group or others, on both
        // folders.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

TEST_F(DataModuleTest, MinCodeGivesTheNextNegativeKey)
{
    zk::TDm dm;
    struct Case
    {
        std::vector<int> keys;
        const char* expected;
    };
    // Empty gives -1. With -1 and -2 it gives one below the lowest, -3. A lone 5 or 0 still gives
    // -1, so positive keys and zero are ignored. With -5 and 3 it gives -6.
    const Case cases[] = {{{}, "-1"}, {{-1, -2}, "-3"}, {{5}, "-1"}, {{0}, "-1"}, {{-5, 3}, "-6"}};
    for (const auto& c : cases) {
        // Each case starts from an empty erro table, so only its own keys count.
        dm.Conexao().execute("delete from erro");
        for (int k : c.keys)
            dm.Conexao().execute("insert into erro (err_idpk) values (:k)", {{":k", k}});
        EXPECT_EQ(dm.MinCode("err_idpk", "erro"), c.expected);
    }
    // An empty field or table name gives an empty string instead of a query.
    EXPECT_EQ(dm.MinCode("", "erro"), "");
    EXPECT_EQ(dm.MinCode("err_idpk", ""), "");
}

TEST_F(DataModuleTest, CriarQueryWithoutAConnectionUsesTheMainOneWhileTheModuleLives)
{
    {
        zk::TDm dm;
        dm.Conexao().execute("insert into config (codigo, empresa_idpk) values (1, 5)");
        // A null connection makes CriarQuery use the live module's main connection. The query is
        // already open when it is returned, as isActive shows.
        auto q = zk::CriarQuery(nullptr, "select empresa_idpk from config");
        EXPECT_EQ(&q->connection(), &dm.Conexao());
        ASSERT_TRUE(q->isActive());
        EXPECT_EQ(q->field("empresa_idpk").asInteger(), 5);
    }
    // No module, no connection to fall back on: a clear error, never a crash.
    EXPECT_THROW(zk::CriarQuery(nullptr, "select 1"), zk::DatabaseError);
}

TEST_F(DataModuleTest, RebuildKeepsTheThreeLocalTables)
{
    zk::TDm dm;
    zk::Database& db = dm.Conexao();
    // A config row with a sync date: after the rebuild, empresa_idpk comes back but the date comes
    // back NULL.
    db.execute("insert into config (codigo, empresa_idpk, data_ultima_sincronizacao) values (1, 10, "
               "'2024-03-05 14:07:09')");
    db.execute(
        "insert into usuario_logado (usuario_idpk, nome, senha, empresa_aberta_idpk, aberto) values (7, "
        "'João', null, null, 1)");
    db.execute("insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao) values (1, 10, 'x')");

    // ClearDB(true) drops every table and writes each non-empty local table to its JSON file.
    // empresa_impressao had no rows, so it gets no file.
    dm.ClearDB(true);
    EXPECT_TRUE(schemaTables(db).isEmpty());
    EXPECT_TRUE(QFile::exists(tableFile("config")));
    EXPECT_TRUE(QFile::exists(tableFile("usuario_logado")));
    EXPECT_FALSE(QFile::exists(tableFile("empresa_impressao"))); // empty table, no file
    QFile saved(tableFile("usuario_logado"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // Every byte must be printable ASCII (32 to 127). So 'João' has to be stored escaped, and the
    // file holds no line breaks.
    for (char c : bytes)
        EXPECT_TRUE(static_cast<unsigned char>(c) < 128 && static_cast<unsigned char>(c) >= 32)
            << bytes.data();
    // Neither group nor others may read the file, which carries the senha column.
    EXPECT_EQ(QFile::permissions(tableFile("usuario_logado")) &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // UpdateDB(true) recreates the 30 tables, loads the saved files and deletes them. produto was
    // not saved and comes back empty.
    dm.UpdateDB(true);
    EXPECT_EQ(schemaTables(db).size(), 30);
    EXPECT_EQ(count(db, "produto"), 0);
    EXPECT_EQ(db.scalar("select empresa_idpk || '|' || ifnull(data_ultima_sincronizacao, 'NULL') from config")
                  .toString(),
              "10|NULL");
    // A plain NULL would make the whole concatenation NULL. The result shows the null senha
    // restored as empty text and the null empresa_aberta_idpk restored as 0.
    EXPECT_EQ(db.scalar("select nome || '|' || senha || '|' || empresa_aberta_idpk || '|' || aberto from "
                        "usuario_logado")
                  .toString(),
              "João||0|1");
    EXPECT_FALSE(QFile::exists(tableFile("config")));
    EXPECT_FALSE(QFile::exists(tableFile("usuario_logado")));
}

TEST_F(DataModuleTest, RestoreSkipsBadFilesAndKeepsGoingAfterATableFails)
{
    zk::TDm dm;
    zk::Database& db = dm.Conexao();
    QDir().mkpath(path("table"));
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(tableFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // A file that is not JSON is deleted and its table is left empty.
    write("config", "not json at all");
    // Two rows with one key: the second cannot be stored.
    write("usuario_logado", R"({"usuario_logado":[{"usuario_idpk":1},{"usuario_idpk":1}]})");
    write("empresa_impressao", R"({"empresa_impressao":[{"empresa_idpk":3,"emi_nome_fantasia":"Loja"}]})");
    // The restore keeps going after the usuario_logado failure, so empresa_impressao behind it is
    // still loaded.
    dm.UpdateDB(true);
    EXPECT_FALSE(QFile::exists(tableFile("config")));
    EXPECT_TRUE(QFile::exists(tableFile("usuario_logado"))); // kept for a later look
    EXPECT_EQ(count(db, "usuario_logado"), 0);               // the table's rows went back
    EXPECT_EQ(db.scalar("select emi_nome_fantasia from empresa_impressao").toString(), "Loja");
    EXPECT_FALSE(QFile::exists(tableFile("empresa_impressao")));
}

TEST_F(DataModuleTest, DeleteClosesTheHubConnectionFirstSoItsWritesReachTheNewFile)
{
    zk::TDm dm;
    // Both the main connection and the hub are open before the delete, as the count of 2 for the
    // file's path shows.
    dm.Conexao().open();
    std::unique_ptr<zk::Database> hub = dm.NovaConexao();
    hub->execute("insert into pais (pai_idpk, pai_descricao) values (1, 'antes')");
    EXPECT_EQ(zk::Database::openConnectionCount(dm.CaminhoBanco()), 2);

    // DeleteDB closes every connection to the file, removes the file and creates the backup
    // folder.
    dm.DeleteDB();
    EXPECT_FALSE(QFile::exists(dbFile()));
    EXPECT_TRUE(QDir(path("DatabaseEtiquetas/backup")).exists());
    EXPECT_EQ(zk::Database::openConnectionCount(dm.CaminhoBanco()), 0);

    // The hub's write after the delete lands in the new file made by Conexao, so 'antes' is gone
    // with the old file and only 'depois' is seen.
    hub->execute("insert into pais (pai_idpk, pai_descricao) values (2, 'depois')");
    EXPECT_EQ(dm.Conexao().scalar("select group_concat(pai_descricao) from pais").toString(), "depois");
}

TEST_F(DataModuleTest, RebuildClosesTheHubConnectionWhichThenWritesIntoTheNewTables)
{
    zk::TDm dm;
    std::unique_ptr<zk::Database> hub = dm.NovaConexao();
    hub->execute("insert into pais (pai_idpk) values (1)");
    dm.Conexao().open();
    // ClearDB(false) closes the hub. After UpdateDB, the hub's next insert reaches the new pais
    // table, which holds only row 2.
    dm.ClearDB(false);
    EXPECT_FALSE(hub->isOpen());
    dm.UpdateDB(false);
    hub->execute("insert into pais (pai_idpk) values (2)");
    EXPECT_EQ(dm.Conexao().scalar("select group_concat(pai_idpk) from pais").toString(), "2");
}

TEST_F(DataModuleTest, JoinedLinkQueryOpensAndAConfigRowIsEditableThroughAQueryOfItsOwn)
{
    zk::TDm dm;
    zk::Database& db = dm.Conexao();
    // Foreign keys are off while rows point at usuario 7 and sistema 1, which are never inserted.
    // They are back on before config is written.
    db.execute("pragma foreign_keys = off");
    db.execute("insert into empresa (emp_idpk, emp_sistema_idpk) values (5, 1)");
    db.execute(
        "insert into tabela_preco (tap_idpk, tap_empresa_idpk, tap_descricao) values (2, 5, 'Varejo')");
    db.execute(
        "insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk, use_tabela_preco_idpk) "
        "values (1, 7, 5, 2)");
    db.execute("pragma foreign_keys = on");
    db.execute("insert into config (codigo, empresa_idpk) values (1, 5)");

    // select * plus tap.tap_descricao gives that column twice. Looking a field up by name still
    // returns 'Varejo'.
    zk::Query ue(db,
                 QStringLiteral("select *, tap.tap_descricao from usuario_empresa ue "
                                "left outer join tabela_preco tap on tap.tap_idpk = ue.use_tabela_preco_idpk "
                                "left outer join empresa e on e.emp_idpk = ue.use_empresa_idpk"));
    ue.open();
    ASSERT_EQ(ue.recordCount(), 1);
    EXPECT_EQ(ue.field("use_usuario_idpk").asInteger(), 7);
    EXPECT_EQ(ue.field("use_empresa_idpk").asInteger(), 5);
    EXPECT_EQ(ue.field("tap_descricao").asString(), "Varejo");

    zk::Query config(db, QStringLiteral("select * from config where empresa_idpk = :empresa"));
    config.setParam(":empresa", 5);
    config.open();
    // edit and post write the change through the query. The DateTime is stored as 'yyyy-MM-dd
    // hh:mm:ss' text.
    config.edit();
    config.field("data_ultima_sincronizacao").setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    config.post();
    EXPECT_EQ(db.scalar("select data_ultima_sincronizacao from config").toString(), "2024-03-05 14:07:09");
}

TEST_F(DataModuleTest, DatabaseClearEmptiesUsersAndCompaniesAndSwitchesForeignKeysBackOn)
{
    zk::TDm dm;
    zk::Database& db = dm.Conexao();
    db.execute("pragma foreign_keys = off");
    db.execute("insert into empresa (emp_idpk, emp_sistema_idpk) values (1, 1)");
    db.execute("insert into usuario (usu_idpk, usu_nome, usu_email) values (1, 'a', 'b')");
    db.execute("insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk) values (1, 1, 1)");
    db.execute("insert into usuario_logado (usuario_idpk) values (1)");
    db.execute("pragma foreign_keys = on");
    // All four tables end empty, and foreign_keys reads 1 afterwards even though rows were added
    // with it off.
    dm.DatabaseClear();
    for (const char* t : {"empresa", "usuario", "usuario_empresa", "usuario_logado"})
        EXPECT_EQ(count(db, t), 0) << t;
    EXPECT_EQ(db.scalar("pragma foreign_keys").toInt(), 1);
}

TEST_F(DataModuleTest, AFileThatIsNotADatabaseIsKeptAsACopyWithItsJournalAndReplaced)
{
    zk::test::RecordingScreen screen;
    QDir().mkpath(path("DatabaseEtiquetas"));
    // 8192 bytes of 'x' carry no SQLite header. The WAL beside it has known text so its copy can
    // be compared.
    for (const auto& [file, bytes] : {std::pair{dbFile(), QByteArray(8192, 'x')},
                                      std::pair{dbFile() + "-wal", QByteArray("wal of the damaged file")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    zk::TDm dm;
    EXPECT_EQ(schemaTables(dm.Conexao()).size(), 30);
    // The damaged file is copied into backup under a database-danificado-*.db name, and its WAL is
    // copied under the same name plus -wal.
    const QStringList copies = QDir(path("DatabaseEtiquetas/backup")).entryList({"database-danificado-*.db"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(path("DatabaseEtiquetas/backup/" + copies[0])).size(), 8192);
    QFile wal(path("DatabaseEtiquetas/backup/" + copies[0] + "-wal"));
    ASSERT_TRUE(wal.open(QIODevice::ReadOnly));
    EXPECT_EQ(wal.readAll(), "wal of the damaged file");
    EXPECT_EQ(screen.shown().size(), 1);
    // LogErros stores records in the background. aguardar waits up to kEventWaitMs for it before
    // erro is read for the record whose funcao is CreateDB.
    ASSERT_TRUE(dm.LogErros().aguardar(zk::test::kEventWaitMs));
    EXPECT_EQ(dm.Conexao()
                  .scalar("select count(*) from erro where err_conteudo like '%\"funcao\":\"CreateDB\"%'")
                  .toInt(),
              1);
}

// Ways a file can be broken: each is kept as a copy, the user is told, and a
// new database takes its place with every table, ready for writes.
TEST_F(DataModuleTest, BrokenFilesOfEveryKindAreKeptAsACopyAndReplaced)
{
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"text file",
         [](QByteArray& b) {
             b = "isto não é um banco de dados\n";
         }},
        {"first page overwritten",
         [](QByteArray& b) {
             // The first 4096 bytes, 100-byte file header included, become one repeated byte.
             b.replace(0, 4096, QByteArray(4096, '\x5a'));
         }},
        {"header kept, schema page zeroed",
         [](QByteArray& b) {
             // The 100-byte SQLite file header is kept and the rest of the first 4096 bytes is
             // zeroed.
             b.replace(100, 3996, QByteArray(3996, '\0'));
         }},
        {"cut short",
         [](QByteArray& b) {
             // Cutting to a third still leaves more than 4096 bytes, since the good file is over 3
             // × 4096.
             b.truncate(b.size() / 3);
         }},
    };
    QByteArray good;
    {
        zk::TDm dm;
        zk::Database& db = dm.Conexao();
        // 200 rows of 300 characters make the file span many 4096-byte blocks.
        for (int i = 1; i <= 200; ++i)
            db.execute("insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao) values (:i, 1, :d)",
                       {{":i", i}, {":d", QString(300, 'p')}});
        // The truncating checkpoint moves every WAL frame into the main file and empties the WAL,
        // so reading database.db alone gets all the data.
        db.execute("pragma wal_checkpoint(truncate)");
        db.close();
        QFile f(dbFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    ASSERT_GT(good.size(), 3 * 4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so backup holds exactly this case's copy.
        QDir(path("DatabaseEtiquetas")).removeRecursively();
        QDir().mkpath(path("DatabaseEtiquetas"));
        QByteArray bytes = good;
        c.damage(bytes);
        {
            QFile f(dbFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        zk::test::RecordingScreen screen;
        zk::TDm dm;
        EXPECT_EQ(schemaTables(dm.Conexao()).size(), 30);
        // No rows are salvaged from the damaged file into produto.
        EXPECT_EQ(count(dm.Conexao(), "produto"), 0);
        // A write followed by an integrity check shows the new file is usable, not just present.
        dm.Conexao().execute("insert into pais (pai_idpk, pai_descricao) values (1, 'Brasil')");
        EXPECT_EQ(dm.Conexao().scalar("pragma integrity_check").toString(), "ok");
        const QStringList copies =
            QDir(path("DatabaseEtiquetas/backup")).entryList({"database-danificado-*.db"});
        ASSERT_EQ(copies.size(), 1);
        QFile copy(path("DatabaseEtiquetas/backup/" + copies[0]));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The copy is the damaged bytes exactly as written, not a repaired version.
        EXPECT_EQ(copy.readAll(), bytes); // the broken file as it was, for a later look
        EXPECT_EQ(screen.shown(),
                  QStringList{"O banco de dados local estava danificado e foi recriado. Uma cópia do "
                              "arquivo danificado foi guardada na pasta backup."});
    }
}

TEST_F(DataModuleTest, ADamagedFileThatCannotBeCopiedAsideIsKeptWithItsJournal)
{
    zk::test::RecordingScreen screen;
    QDir().mkpath(path("DatabaseEtiquetas"));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray damaged(8192, 'x'), wal("wal of the damaged file");
    write("DatabaseEtiquetas/database.db", damaged);
    write("DatabaseEtiquetas/database.db-wal", wal);
    write("DatabaseEtiquetas/database.db-shm", "shm of the damaged file");
    // A file where the backup folder should be: no copy can be made there.
    write("DatabaseEtiquetas/backup", "not a folder");
    {
        zk::TDm dm;
        // The two tries fail the same way, with an error naming "sem cópia". The module neither
        // recreates the file nor copies it aside on the second try.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                dm.Conexao().execute("select count(*) from sqlite_master");
                ADD_FAILURE() << "a damaged database opened";
            } catch (const zk::DatabaseError& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains("sem cópia")) << e.what();
            }
        }
        // Lets pending log records finish before the module is destroyed. Its result is not
        // checked.
        dm.LogErros().aguardar(zk::test::kEventWaitMs);
    }
    // The message is shown once, although two tries failed.
    EXPECT_EQ(screen.shown(),
              QStringList{"O banco de dados local está danificado e não foi possível fazer uma cópia dele na "
                          "pasta backup; por isso ele foi mantido como está, sem ser recriado. Verifique o "
                          "espaço livre e as permissões da pasta do programa e abra-o novamente."});
    // The data as they were; the shared-memory index is SQLite's to rebuild.
    for (const auto& [name, bytes] :
         {std::pair{QString("database.db"), damaged}, std::pair{QString("database.db-wal"), wal}}) {
        QFile f(path("DatabaseEtiquetas/" + name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll(), bytes) << name.toStdString();
    }
    // Only that the -shm file still exists is checked, not its bytes.
    EXPECT_TRUE(QFile::exists(path("DatabaseEtiquetas/database.db-shm")));
}

TEST_F(DataModuleTest, ADamagedSchemaKeepsWhatSavedTablesCanBeRead)
{
    zk::test::RecordingScreen screen;
    {
        zk::TDm dm;
        // usuario_logado is a local table whose rows can be saved and restored. produto is not.
        dm.Conexao().execute("insert into usuario_logado (usuario_idpk, nome) values (7, 'Ana')");
        dm.Conexao().execute(
            "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao) values (1, 1, 'x')");
    }
    {
        // Break one schema entry, as a torn write of the first page might.
        sqlite3* raw = nullptr;
        // The file is opened with SQLite directly, outside the module. writable_schema lets
        // sqlite_master be edited so that the pais entry holds unparseable SQL.
        ASSERT_EQ(sqlite3_open(dbFile().toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "pragma writable_schema = on", nullptr, nullptr, nullptr);
        ASSERT_EQ(sqlite3_exec(raw,
                               "update sqlite_master set sql = 'CREATE TABLE pais (x' where name = 'pais'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // Opening the broken schema saves the local tables it can read, recreates all 30 tables and
    // restores them. So Ana comes back, produto is empty, one message is shown and the saved file
    // is gone.
    zk::TDm dm;
    EXPECT_EQ(schemaTables(dm.Conexao()).size(), 30);
    EXPECT_EQ(dm.Conexao().scalar("select nome from usuario_logado where usuario_idpk = 7").toString(),
              "Ana");
    EXPECT_EQ(count(dm.Conexao(), "produto"), 0);
    EXPECT_EQ(screen.shown().size(), 1);
    EXPECT_FALSE(QFile::exists(tableFile("usuario_logado")));
}

TEST_F(DataModuleTest, TemInternetWarnsOnlyWhenAsked)
{
    zk::test::RecordingScreen screen;
    // Points the connectivity probe at a local address that the assertions expect to be
    // unreachable.
    zk::TApi::setConnectivityProbeUrl("http://127.0.0.1:1/");
    zk::TDm dm;
    // Asked not to warn, it returns false and shows nothing. Asked to warn, it shows the message
    // once.
    EXPECT_FALSE(dm.TemInternet(false));
    EXPECT_TRUE(screen.shown().isEmpty());
    EXPECT_FALSE(dm.TemInternet(true));
    EXPECT_EQ(screen.shown(),
              QStringList{"Sem conexão com internet!\r\n\r\nNão é possível executar essa ação."});
    // The empty URL resets the probe so later tests do not use this address.
    zk::TApi::setConnectivityProbeUrl(QString());
}

} // namespace

// A process killed in the middle of a long write must leave a database that
// opens with every committed page of records and nothing of the page it was
// writing.
#include "core/store/database.h"
#include "core/store/recordupserter.h"
#include "core/store/schema.h"
#include "core/store/transaction.h"
#include "support/temp_data_root.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using CrashSafetyTest = zk::test::TempDataRoot;

// Rows per transaction; the checks at the end depend on counts being whole multiples of it.
constexpr int kPage = 500;

[[noreturn]] void writeForever(const QString& file, int reportFd)
{
    try {
        zk::Database db(file);
        zk::RecordUpserter up(db, "produto", "pro_idpk");
        for (int page = 0;; ++page) {
            zk::Transaction tr(db);
            for (int i = 0; i < kPage; ++i) {
                // Ids run from 1 without gaps, so after three whole pages they are exactly 1 to
                // 1500.
                const int id = page * kPage + i + 1;
                up.upsert(zk::Json{{"pro_idpk", id},
                                   {"pro_empresa_idpk", 1},
                                   {"pro_descricao", std::string(400, 'd') + std::to_string(id)},
                                   {"pro_preco_venda", id * 0.5}});
            }
            tr.commit();
            // One byte per commit tells the parent how many pages are surely on disk.
            const char committed = 1;
            if (write(reportFd, &committed, 1) != 1)
                _exit(2);
        }
    } catch (...) {
        // _exit ends the forked child without running handlers or teardown of the parent's copied
        // state.
        _exit(3);
    }
}

TEST_F(CrashSafetyTest, KilledWriterLeavesOnlyCommittedPages)
{
    const QString file = path("crash.db");
    {
        zk::Database db(file);
        zk::CriarTabelasFaltantes(db);
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        writeForever(file, fds[1]);
    }
    close(fds[1]);
    int pages = 0;
    char c = 0;
    // Waits for five commits, or stops early if the pipe closes because the child ended.
    while (pages < 5 && read(fds[0], &c, 1) == 1)
        ++pages;
    // SIGKILL gives the writer no chance to finish or clean up, as in a crash.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    zk::Database db(file);
    EXPECT_EQ(db.scalar("pragma integrity_check").toString(), "ok");
    const int rows = db.scalar("select count(*) from produto").toInt();
    // More rows than reported may exist, since the child can commit again before the kill arrives.
    EXPECT_GE(rows, pages * kPage);
    EXPECT_EQ(rows % kPage, 0);
    // With whole pages from id 1 and no gaps, the highest id equals the row count.
    EXPECT_EQ(db.scalar("select max(pro_idpk) from produto").toInt(), rows);
}

} // namespace

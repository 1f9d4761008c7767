// synccheck full, changes and after-update as child processes: one line a
// company with its marks, the exit code from whether every company's run
// completed, and a run killed midway that the next one completes.
#include "core/store/database.h"
#include "support/named_rows.h"
#include "synccheck_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace zk::test {
namespace {

constexpr const char* kMarca = "2024-03-10 09:59:50"; // the service's clock less 10 seconds

class SynccheckSync : public SynccheckTest
{
protected:
    void SetUp() override
    {
        SynccheckTest::SetUp();
        cloud.setClock("10/03/2024 10:00:00");
        fake::Json produtos = fake::Json::array();
        for (int id : {1, 2, 3})
            produtos.push_back({{"pro_idpk", id},
                                {"pro_empresa_idpk", id == 3 ? 20 : 10},
                                {"pro_descricao", "Produto " + std::to_string(id)},
                                {"pro_tipo", "P"},
                                {"pro_ultima_alteracao", "05/03/2024 08:00:00"}});
        cloud.setRecords("produto", produtos);
    }
};

TEST_F(SynccheckSync, FullPrintsEveryCompanysMarksAndStampsThem)
{
    const Outcome r = synccheck({"--email", kEmail, "--password", kSenha, "full"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(),
              (QStringList{QStringLiteral("10\t-\t") + kMarca, QStringLiteral("20\t-\t") + kMarca}));
    EXPECT_EQ(scalar("select count(*) from produto").toInt(), 3);
}

TEST_F(SynccheckSync, ChangesRunsTheOpenCompanyFromItsMark)
{
    login({"--company", "10"});
    execute("insert into config (codigo, empresa_idpk, data_ultima_sincronizacao) "
            "values (1, 10, '2024-03-01 00:00:00')");
    cloud.clearLog();
    const Outcome r = synccheck({"changes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList{QStringLiteral("10\t2024-03-01 00:00:00\t") + kMarca});
    EXPECT_EQ(cloud.requestsTo("Produto/Produto").at(0).param("ultima_alteracao"), "01-03-2024 00:00:00");
    EXPECT_EQ(scalar("select count(*) from produto").toInt(), 2);
}

TEST_F(SynccheckSync, AfterUpdateRunsEveryCompanyOfTheStoredUser)
{
    login();
    const Outcome r = synccheck({"after-update"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(),
              (QStringList{QStringLiteral("10\t-\t") + kMarca, QStringLiteral("20\t-\t") + kMarca}));
}

TEST_F(SynccheckSync, AnIncompleteCompanyExitsWithThreeAndKeepsItsMark)
{
    login({"--company", "10"});
    cloud.addFault("Produto/Produto", fake::Fault::nonJson(502).always());
    const Outcome r = synccheck({"changes"});
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList{"10\t-\t-"});
    EXPECT_TRUE(r.err.contains("incompleto")) << r.err.toStdString();
    EXPECT_TRUE(scalar("select data_ultima_sincronizacao from config where empresa_idpk = 10").isNull());
}

TEST_F(SynccheckSync, FullKilledMidRunIsCompletedByTheNextRunWithoutDuplicates)
{
    login();
    // the second company's products never answer while the first run lives
    cloud.addFault("Produto/Produto", fake::Fault::slow(60000).after(1));
    const QProcessEnvironment env = childEnvironment();
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(ZK_SYNCCHECK), {"full"});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (cloud.requestsTo("Produto/Produto").size() < 2 && waited.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_EQ(cloud.requestsTo("Produto/Produto").size(), 2u);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(scalar("select count(*) from config where data_ultima_sincronizacao is not null").toInt(), 1);

    cloud.clearFaults();
    const Outcome r = synccheck({"full"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), (QStringList{QStringLiteral("10\t") + kMarca + "\t" + kMarca,
                                         QStringLiteral("20\t-\t") + kMarca}));
    EXPECT_EQ(scalar("select count(*) from config").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from produto").toInt(), 3);
    EXPECT_EQ(scalar("select count(*) from empresa_impressao").toInt(), 2);
}

} // namespace
} // namespace zk::test

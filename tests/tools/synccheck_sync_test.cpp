// synccheck full, changes and after-update as child processes: one line a
// company with its marks, the exit code from whether every company's run
// completed, a record the local database refused that keeps the mark until
// the run that stores it, and a run killed midway that the next one
// completes.
#include "core/store/database.h"
#include "support/named_rows.h"
#include "support/small_disk.h"
#include "synccheck_fixture.h"

#include <QFile>
#include <QProcess>
#include <csignal>

namespace zk::test {
namespace {

constexpr const char* kMarca = "2024-03-10 09:59:50"; // the service's clock less 10 seconds

class SynccheckSync : public SynccheckTest
{
protected:
    // The sample company's settings row (every order printed).
    static std::string readSampleSettings()
    {
        QFile f(QStringLiteral(ZK_FAKECLOUD_SAMPLE_DIR "/sistema_integrado_parametro.json"));
        if (!f.open(QIODevice::ReadOnly))
            return "{}";
        return fake::Json::parse(f.readAll().toStdString()).at(0).dump();
    }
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
    struct Case
    {
        const char* name;
        fake::Fault fault;
    };
    const Case cases[] = {
        {"html page", fake::Fault::nonJson(502).always()},
        {"failure status with a success body", fake::Fault::statusOnAnswer(500).always()},
    };
    login({"--company", "10"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.clearFaults();
        cloud.addFault("Produto/Produto", c.fault);
        const Outcome r = synccheck({"changes"});
        EXPECT_EQ(r.code, 3) << r.err.toStdString();
        EXPECT_EQ(r.outLines(), QStringList{"10\t-\t-"});
        EXPECT_TRUE(r.err.contains("incompleto")) << r.err.toStdString();
        EXPECT_TRUE(scalar("select data_ultima_sincronizacao from config where empresa_idpk = 10").isNull());
    }
}

// A product the local database refuses: by a unique index on the
// description, which product 1 already holds, or for want of room. The
// product the index refuses is kept, stored again by every later run, and
// the mark moves on; a full disk keeps none and holds the mark.
struct RefusalRow
{
    std::string name;
    bool fullDisk;
};
void PrintTo(const RefusalRow& c, std::ostream* os)
{
    *os << c.name;
}

class SynccheckRefusal : public SynccheckSync, public ::testing::WithParamInterface<RefusalRow>
{
protected:
    // The child's data root on a disk of its own, before anything is there.
    SynccheckRefusal() : disk_(root(), 16) {}
    void SetUp() override
    {
        if (GetParam().fullDisk && !disk_.mounted())
            GTEST_SKIP() << "A small filesystem of its own could not be mounted ("
                         << disk_.refusal().toStdString() << "): a full disk is not tried here";
        SynccheckSync::SetUp();
    }
    SmallDisk disk_;
};

TEST_P(SynccheckRefusal, ChangesExitsIncompleteWhileARecordIsRefusedAndCompleteOnceItIsStored)
{
    const bool fullDisk = GetParam().fullDisk;
    cloud.addRecord("produto", {{"pro_idpk", 4},
                                {"pro_empresa_idpk", 10},
                                {"pro_descricao", "Produto 1"},
                                {"pro_observacao", std::string(fullDisk ? 3 * 1024 * 1024 : 0, 'x')},
                                {"pro_tipo", "P"},
                                {"pro_ultima_alteracao", "05/03/2024 08:00:00"}});
    login({"--company", "10"});
    execute("insert into config (codigo, empresa_idpk, data_ultima_sincronizacao) "
            "values (1, 10, '2024-03-01 00:00:00')");
    if (fullDisk)
        ASSERT_TRUE(disk_.fillLeaving(1024 * 1024));
    else
        execute("create unique index teste_regra on produto (pro_descricao)");

    // The mark a run starts from and the one it leaves.
    const QString antes = QStringLiteral("2024-03-01 00:00:00");
    const QString depois = fullDisk ? antes : QString::fromLatin1(kMarca);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const Outcome r = synccheck({"changes"});
        EXPECT_EQ(r.code, 3) << r.err.toStdString();
        EXPECT_EQ(r.outLines(),
                  QStringList{QStringLiteral("10\t%1\t%2").arg(run == 1 ? antes : depois, depois)});
        EXPECT_TRUE(r.err.contains("incompleto")) << r.err.toStdString();
        EXPECT_EQ(scalar("select count(*) from produto where pro_idpk = 4").toInt(), 0);
    }

    if (fullDisk)
        ASSERT_TRUE(disk_.makeRoom());
    else
        execute("drop index teste_regra");
    const Outcome r = synccheck({"changes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList{QStringLiteral("10\t%1\t").arg(depois) + kMarca});
    EXPECT_EQ(scalar("select count(*) from produto where pro_idpk = 4").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Causes, SynccheckRefusal,
                         ::testing::Values(RefusalRow{"UniqueIndex", false}, RefusalRow{"FullDisk", true}),
                         RowName{});

TEST_F(SynccheckSync, FullKilledMidRunIsCompletedByTheNextRunWithoutDuplicates)
{
    // Company 10 prints every order; one order changed after its first run.
    fake::Json parametros = fake::Json::parse(readSampleSettings());
    parametros["sip_empresa_idpk"] = 10;
    cloud.setRecords("sistema_integrado_parametro", fake::Json::array({parametros}));
    cloud.setRecords("venda", fake::Json::parse(R"([{"ven_idpk": 501, "ven_empresa_idpk": 10,
        "ven_tipo": "pedido", "ven_status": "Aberto", "ven_numero": 501, "ven_cliente_nome": "Bia",
        "ven_data_pedido": "12/03/2024 09:30:00", "ven_ultima_alteracao": "12/03/2024 09:30:00",
        "itens": []}])"));
    login({"--company", "10"});
    ASSERT_EQ(synccheck({"full"}).code, 0); // the first run: no documents, the settings
    ASSERT_EQ(scalar("select count(*) from fila_impressao").toInt(), 0);

    // The next run waits for ever on company 10's charges, after its orders.
    cloud.addFault("Pix/Cobranca", fake::Fault::stall());
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.start(QStringLiteral(ZK_SYNCCHECK), {"--company", "10", "full"});
    ASSERT_TRUE(child.waitForStarted());
    const bool held = cloud.waitForStalled(1);
    if (!held)
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(held) << "the run never asked for the charges";
    ASSERT_EQ(cloud.requestsTo("Pix/Cobranca").size(), 1u);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(scalar("select count(*) from fila_impressao").toInt(), 1);
    EXPECT_EQ(scalar("select data_ultima_sincronizacao from config where empresa_idpk = 10").toString(),
              kMarca);

    cloud.clearFaults();
    cloud.releaseStalls(); // the killed run's request ends with it
    cloud.clearLog();
    const Outcome r = synccheck({"--company", "10", "full"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), (QStringList{QStringLiteral("10\t") + kMarca + "\t" + kMarca,
                                         QStringLiteral("20\t") + kMarca + "\t" + kMarca}));
    EXPECT_FALSE(cloud.requestsTo("Venda/Venda").empty()); // the same orders again
    EXPECT_EQ(scalar("select count(*) from fila_impressao").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from config").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from produto").toInt(), 3);
}

} // namespace
} // namespace zk::test

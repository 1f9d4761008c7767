/*
 * Tests the error log. RegistrarExcecao, whether called on the TDm or through the free function it
 * installs, hands a record to a background writer that stores it in erro under keys running down
 * from -1. keys() and lastRecord() wait with aguardar for that writer before they read. The tests
 * cover key order when records come from many threads, a record surviving a rolled-back
 * transaction, the JSON content and its member order, the context provider, a missing table,
 * purging old rows, and removing the sink when the module is destroyed.
 */
#include "core/base/clock.h"
#include "core/base/device.h"
#include "core/base/errorsink.h"
#include "core/base/json.h"
#include "core/base/paths.h"
#include "core/store/datamodule.h"
#include "core/store/errorlog.h"
#include "core/store/transaction.h"
#include "support/event_wait.h"
#include "support/temp_data_root.h"

#include <thread>

namespace {

class ErrorLogTest : public zk::test::TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        dm = std::make_unique<zk::TDm>();
        // The connection is opened in SetUp, so erro exists before any record is made.
        dm->Conexao().open();
    }
    void TearDown() override
    {
        // The module and its writer close before TempDataRoot removes the data root.
        dm.reset();
        TempDataRoot::TearDown();
    }
    // Gives the keys from highest to lowest as text; two records give "-1", "-2".
    QStringList keys()
    {
        EXPECT_TRUE(dm->LogErros().aguardar(zk::test::kEventWaitMs));
        return dm->Conexao()
            .scalar("select group_concat(err_idpk) from (select err_idpk from erro order by "
                    "err_idpk desc)")
            .toString()
            .split(',', Qt::SkipEmptyParts);
    }
    zk::Json lastRecord()
    {
        EXPECT_TRUE(dm->LogErros().aguardar(zk::test::kEventWaitMs));
        // Keys run down, so ascending order with limit 1 picks the most negative key, which is the
        // newest record.
        const QString text =
            dm->Conexao().scalar("select err_conteudo from erro order by err_idpk limit 1").toString();
        return zk::Json::parse(text.toStdString());
    }
    std::unique_ptr<zk::TDm> dm;
};

TEST_F(ErrorLogTest, KeysRunDownFromMinusOneAndStartAgainWhenEmpty)
{
    dm->RegistrarExcecao("a", "E", "f");
    dm->RegistrarExcecao("b", "E", "f");
    EXPECT_EQ(keys(), (QStringList{"-1", "-2"}));
    // Each row also gets sincronizacao 1 and err_origem 99 from the log itself.
    EXPECT_EQ(dm->Conexao()
                  .scalar("select sincronizacao || '|' || err_origem from erro where err_idpk = -1")
                  .toString(),
              "1|99");
    dm->Conexao().execute("delete from erro");
    // After the delete, the next key starts again at -1 because erro is empty.
    zk::RegistrarExcecao("c", "E", "f"); // through the installed sink
    EXPECT_EQ(keys(), QStringList{"-1"});
}

TEST_F(ErrorLogTest, RecordsMadeAtOnceFromManyThreadsAllGetTheirOwnKey)
{
    std::vector<std::thread> threads;
    // 4 threads times 5 records give 20 rows. Their keys must be exactly -1 to -20, with no gap
    // and no repeat.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 5; ++i)
                dm->RegistrarExcecao(QString("erro %1/%2").arg(t).arg(i), "EThread", "Teste");
        });
    for (auto& th : threads)
        th.join();
    const QStringList got = keys();
    ASSERT_EQ(got.size(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(got[i], QString::number(-(i + 1)));
}

// The failure being recorded often ends in a rollback of the caller's
// transaction on the same connection: the record must not go with it.
TEST_F(ErrorLogTest, ARecordOutlivesTheRollbackOfTheFailingTransaction)
{
    zk::Database& db = dm->Conexao();
    {
        zk::Transaction tr(db);
        db.execute("insert into pais (pai_idpk, pai_descricao) values (1, 'x')");
        // The record is stored outside this open transaction. The sleep gives the writer time to
        // try while the transaction is still open.
        dm->RegistrarExcecao("falhou no meio", "EDatabaseError", "GravarPais");
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let the writer try
    }                                                               // rolled back
    // The transaction was never committed, so pais is empty, but the error row is there.
    EXPECT_EQ(keys(), QStringList{"-1"});
    EXPECT_EQ(db.scalar("select count(*) from pais").toInt(), 0);
}

TEST_F(ErrorLogTest, RecordHoldsItsContextInOrderAsPlainAscii)
{
    zk::ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // Holds non-ASCII letters, CR LF and an emoji outside the Basic Multilingual Plane. The stored
    // text must still be ASCII only, and parsing it back must give this string.
    const QString message = QString::fromUtf8("Falha na conexão ç\r\nlinha 2 🙂");
    dm->RegistrarExcecao(message, "EIdHTTPProtocolException", "VerificarPendenciasEnvio\\RelatorioEmpresa");
    ASSERT_TRUE(dm->LogErros().aguardar(zk::test::kEventWaitMs));
    const QByteArray stored = dm->Conexao().scalar("select err_conteudo from erro").toString().toUtf8();
    for (char c : stored)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 128)
            << stored.data();
    const zk::Json record = lastRecord();
    std::vector<std::string> members;
    // Walking the members shows the order they were written in, which is the order the assertion
    // expects.
    for (auto it = record.begin(); it != record.end(); ++it)
        members.push_back(it.key());
    EXPECT_EQ(members,
              (std::vector<std::string>{"versao", "empresa_idpk", "empresa_nome", "usuario_idpk",
                                        "device_token", "funcao", "tipo_excessao", "erro", "data_hora"}));
    // No company open: the company and user members are empty strings.
    EXPECT_EQ(record["empresa_idpk"], "");
    EXPECT_EQ(record["empresa_nome"], "");
    EXPECT_EQ(record["usuario_idpk"], "");
    // The same text as the main window's version label: the version number,
    // never the dotted version.
    EXPECT_EQ(QString::fromStdString(record["versao"]),
              QString::fromUtf8("Versão (%1)").arg(zk::ObterVersaoAplicativo()));
    EXPECT_FALSE(QString::fromStdString(record["versao"]).contains('.'));
    EXPECT_EQ(QString::fromStdString(record["erro"]), message);
    EXPECT_EQ(record["funcao"], "VerificarPendenciasEnvio\\RelatorioEmpresa");
    // data_hora uses dd/MM/yyyy, while the err_ultima_alteracao column uses yyyy-MM-dd for the
    // same time.
    EXPECT_EQ(record["data_hora"], "05/03/2024 14:07:09");
    EXPECT_EQ(QString::fromStdString(record["device_token"]), zk::ObterTokenDispositivo());
    EXPECT_EQ(dm->Conexao().scalar("select err_ultima_alteracao from erro").toString(),
              "2024-03-05 14:07:09");
}

TEST_F(ErrorLogTest, ContextComesFromTheInstalledProvider)
{
    // The provider's values replace the defaults in every record made after it is set.
    dm->setErrorContextProvider([] { return zk::ErrorContext{"Versão (9.9)", "12", "Loja", "34", "tok"}; });
    dm->RegistrarExcecao("x", "E", "f");
    const zk::Json record = lastRecord();
    EXPECT_EQ(record["empresa_idpk"], "12");
    EXPECT_EQ(record["empresa_nome"], "Loja");
    EXPECT_EQ(record["usuario_idpk"], "34");
    EXPECT_EQ(record["device_token"], "tok");
}

TEST_F(ErrorLogTest, AnUnusableTableLosesTheRecordAndNeverTheCaller)
{
    dm->Conexao().execute("drop table erro");
    // Neither the caller nor the writer recreates the dropped table. The record is lost without an
    // exception.
    EXPECT_NO_THROW(dm->RegistrarExcecao("x", "E", "f"));
    EXPECT_TRUE(dm->LogErros().aguardar(zk::test::kEventWaitMs));
    EXPECT_FALSE(dm->Conexao().tableNames().contains("erro"));
}

TEST_F(ErrorLogTest, PurgeDropsSentRowsAndRowsOfEarlierDays)
{
    zk::Database& db = dm->Conexao();
    // Row -1 (sincronizacao 0, today) and row -2 (sincronizacao 1, 23:59:59 the day before) are
    // dropped. Row -3 (sincronizacao 1, exactly midnight of the clock's day) stays, so the day
    // starts at 00:00:00.
    db.execute(
        "insert into erro (sincronizacao, err_idpk, err_ultima_alteracao) values "
        "(0, -1, '2024-03-05 08:00:00'), (1, -2, '2024-03-04 23:59:59'), (1, -3, '2024-03-05 00:00:00')");
    zk::ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    EXPECT_EQ(zk::PurgarErrosAntigos(db), 2);
    EXPECT_EQ(db.scalar("select group_concat(err_idpk) from erro").toString(), "-3");
}

TEST(ErrorSink, RemovedWhenTheDataModuleGoes)
{
    QTemporaryDir dir;
    zk::Paths::setDataRoot(dir.path() + "/");
    {
        zk::TDm dm;
        dm.Conexao().open();
    }
    // Once the module is gone, the free function has no sink but still must not throw.
    EXPECT_NO_THROW(zk::RegistrarExcecao("depois", "E", "f"));
    zk::Paths::setDataRoot(QString());
}

} // namespace

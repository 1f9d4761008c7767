// The program block between real processes: the second start hands over to
// the running one and ends after its box was answered; SIGTERM ends the
// program through the bounded shutdown; the lock goes with the loop.
#include "support/event_wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace zk::test {
namespace {

class ProgramBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        rundir_ = dir_.path() + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkdir(rundir_));
        ::chmod(QFile::encodeName(rundir_).constData(), 0700);
    }
    void TearDown() override
    {
        for (auto& p : processes_)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kEventWaitMs);
            }
    }

    QProcess& start(const QStringList& extraEnv = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZK_HOST_RUNDIR", rundir_);
        env.insert("ZELKORIA_DATA_DIR", dir_.path());
        env.insert("ZELKORIA_API_URL", "http://127.0.0.1:9");
        env.insert("ZELKORIA_UPDATE_URL", "http://127.0.0.1:9");
        for (const QString& kv : extraEnv)
            env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(ZK_INSTANCE_HOST), {});
        EXPECT_TRUE(p->waitForStarted(kEventWaitMs));
        processes_.push_back(std::move(p));
        return *processes_.back();
    }

    // The next line that starts with prefix (earlier lines are skipped).
    static QString waitForLine(QProcess& p, const QString& prefix, int timeoutMs = kEventWaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (p.canReadLine()) {
                const QString line = QString::fromUtf8(p.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            if (p.state() == QProcess::NotRunning && !p.canReadLine())
                return {};
            p.waitForReadyRead(100);
        }
        return {};
    }

    QTemporaryDir dir_;
    QString rundir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(ProgramBlock, ASecondStartBringsTheFirstForwardAndEndsOnceItsBoxIsAnswered)
{
    QProcess& first = start();
    ASSERT_EQ(waitForLine(first, "READY"), "READY");
    first.readAllStandardError();

    QProcess& second = start();
    EXPECT_EQ(waitForLine(first, "JANELA"), "JANELA max=1 visivel=1");
    EXPECT_EQ(waitForLine(first, "BOX"),
              QStringLiteral("BOX|Informação|O Zelkória Impressão já está aberto."));
    // The second start waits for the answer, as a sent window message does.
    EXPECT_FALSE(second.waitForFinished(500));
    first.write("ok\n");
    first.waitForBytesWritten(kEventWaitMs);
    ASSERT_TRUE(second.waitForFinished(kEventWaitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAllStandardOutput().contains("READY")); // it built nothing

    first.terminate(); // SIGTERM
    ASSERT_TRUE(first.waitForFinished(kEventWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(ProgramBlock, AStartAfterTheFirstEndedBecomesTheNewInstance)
{
    QProcess& first = start();
    ASSERT_EQ(waitForLine(first, "READY"), "READY");
    first.terminate();
    ASSERT_EQ(waitForLine(first, "FIM"), "FIM 0");
    ASSERT_TRUE(first.waitForFinished(kEventWaitMs));

    QProcess& third = start();
    EXPECT_EQ(waitForLine(third, "READY"), "READY");
    third.terminate();
    EXPECT_TRUE(third.waitForFinished(kEventWaitMs));
    EXPECT_EQ(third.exitCode(), 0);
}

TEST_F(ProgramBlock, ARuntimeFolderOpenToOthersEndsTheStartWithAReasonAndNoWindow)
{
    ::chmod(QFile::encodeName(rundir_).constData(), 0777);
    QProcess& p = start();
    ASSERT_TRUE(p.waitForFinished(kEventWaitMs));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(p.readAllStandardOutput().contains("READY"));
    EXPECT_TRUE(p.readAllStandardError().contains("acessível a outros usuários"));
}

TEST_F(ProgramBlock, SigtermWithAWorkerThatDoesNotEndStillEndsWithinTheBound)
{
    QProcess& p = start({"ZK_HOST_TRABALHO=longo", "ZK_HOST_LIMITE_MS=300"});
    ASSERT_EQ(waitForLine(p, "READY"), "READY");
    // The worker never ends by itself: the program ends only by leaving it.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(kEventWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // Nothing shared was freed under the running worker.
    EXPECT_FALSE(p.readAllStandardOutput().contains("LIBERADO"));
}

TEST_F(ProgramBlock, CriticalWorkIsWaitedForPastTheBound)
{
    QProcess& p = start({"ZK_HOST_TRABALHO=critico", "ZK_HOST_LIMITE_MS=100"});
    ASSERT_EQ(waitForLine(p, "READY"), "READY");
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(kEventWaitMs));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_TRUE(out.contains("CRITICO-FIM")) << out.toStdString();
    EXPECT_TRUE(out.contains("LIBERADO")) << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0);
}

} // namespace
} // namespace zk::test

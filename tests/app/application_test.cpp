// The application object and the end of background work, with the
// program's own application object (hence a main of its own).
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "shell/aplicacao.h"
#include "shell/bloco_programa.h"
#include "support/event_wait.h"

#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace zk::test {
namespace {

struct Logged
{
    QString message, type, label;
};

class ApplicationExceptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setErrorSink([this](const QString& m, const QString& t, const QString& l) {
            std::lock_guard lock(mutex_);
            logged_.push_back({m, t, l});
        });
    }
    void TearDown() override { setErrorSink({}); }
    std::vector<Logged> logged()
    {
        std::lock_guard lock(mutex_);
        return logged_;
    }
    std::mutex mutex_;
    std::vector<Logged> logged_;
};

TEST_F(ApplicationExceptionTest, AnExceptionInAClickHandlerIsLoggedAndTheProgramGoesOn)
{
#if defined(__SANITIZE_ADDRESS__)
    // Qt's event delivery has no cleanup for an exception thrown through it:
    // the click's event points and the button's accessibility entry stay
    // allocated. What the leak check would report here is Qt's.
    __lsan::ScopedDisabler qtLeaksOnThrow;
#endif
    QPushButton button(QStringLiteral("Sincronizar"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        ++clicks;
        throw std::runtime_error("consulta falhou");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    const auto rows = logged();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].message, "consulta falhou");
    EXPECT_EQ(rows[0].type, "std::runtime_error");
    EXPECT_EQ(rows[0].label, "ApplicationException");
}

TEST_F(ApplicationExceptionTest, ClosingTheLastVisibleWindowDoesNotEndTheProgram)
{
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
}

// Runs last in this file: it ends the runner's work for the process.
TEST(EndOfWork, AWorkerWaitingOnTheMainThreadAfterTheLoopDoesNotHangTheExit)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    TMyThread::Anonymous([&] {
        QThread::msleep(50);
        // The main thread no longer serves hand-overs: this must not wait forever.
        runOnMainThreadAndWait([&] { ran = true; });
        returned = true;
    });
    // The main thread is not in an event loop here, as after exec() returned:
    // a hand-over that waited for it would keep the work running for ever.
    EXPECT_TRUE(EncerrarTrabalhos(kEventWaitMs));
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran);
    TMyThread::beginShutdown(false);
}

TEST(EndOfWork, WorkThatDoesNotEndIsLeftAfterTheBound)
{
    // The work ends only when told, after the call: a bound not kept would
    // wait for it until the test's own bound and then find nothing left.
    std::mutex mutex;
    std::condition_variable told;
    bool stop = false;
    TMyThread::Anonymous([&] {
        std::unique_lock lock(mutex);
        told.wait_for(lock, kEventWait, [&] { return stop; });
    });
    EXPECT_FALSE(EncerrarTrabalhos(200));
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    told.notify_all();
    EXPECT_TRUE(TMyThread::WaitForAll(kEventWaitMs));
    TMyThread::beginShutdown(false);
}

} // namespace
} // namespace zk::test

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zk::TAplicacao app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "support/event_wait.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zk::TMyThread;

class MyThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zk::setErrorSink([this](const QString& message, const QString&, const QString& label) {
            std::lock_guard lock(mutex_);
            logged_.push_back(label + ": " + message);
        });
    }
    void TearDown() override
    {
        EXPECT_TRUE(TMyThread::WaitForAll(zk::test::kEventWaitMs));
        TMyThread::beginShutdown(false);
        zk::setErrorSink({});
    }
    std::vector<QString> logged()
    {
        std::lock_guard lock(mutex_);
        return logged_;
    }

private:
    std::mutex mutex_;
    std::vector<QString> logged_;
};

TEST_F(MyThreadTest, WorkOffTheMainThreadThenCompletionOnIt)
{
    const auto mainThread = QThread::currentThread();
    std::atomic<QThread*> workThread{nullptr};
    int value = 0;
    QThread* completionThread = nullptr;
    int seen = -1;
    TMyThread::Anonymous(
        [&] {
            workThread = QThread::currentThread();
            value = 42;
        },
        [&] {
            completionThread = QThread::currentThread();
            seen = value;
        });
    ASSERT_TRUE(zk::test::serveEventsUntil([&] { return seen != -1; }));
    EXPECT_NE(workThread.load(), mainThread);
    EXPECT_EQ(completionThread, mainThread);
    EXPECT_EQ(seen, 42);
}

TEST_F(MyThreadTest, EmptyWorkNeverCallsTheCompletion)
{
    bool called = false;
    TMyThread::Anonymous({}, [&] { called = true; });
    EXPECT_EQ(TMyThread::runningCount(), 0);
    zk::test::serveEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(called);
    // And a work without completion just runs.
    std::atomic<bool> ran{false};
    TMyThread::Anonymous([&] { ran = true; });
    EXPECT_TRUE(TMyThread::WaitForAll(zk::test::kEventWaitMs));
    EXPECT_TRUE(ran);
}

TEST_F(MyThreadTest, FailingWorkIsLoggedAndTheCompletionStillRuns)
{
    const struct
    {
        const char* name;
        std::function<void()> work;
        const char* expectedText;
    } cases[] = {
        {"std exception", [] { throw std::runtime_error("falhou"); }, "falhou"},
        {"not an exception class", [] { throw 7; }, "Unknown exception"},
    };
    for (const auto& c : cases) {
        bool completed = false;
        QThread* completionThread = nullptr;
        TMyThread::Anonymous(c.work, [&] {
            completed = true;
            completionThread = QThread::currentThread();
        });
        ASSERT_TRUE(zk::test::serveEventsUntil([&] { return completed; })) << c.name;
        EXPECT_EQ(completionThread, QThread::currentThread());
        const auto log = logged();
        ASSERT_FALSE(log.empty()) << c.name;
        EXPECT_TRUE(log.back().contains(c.expectedText)) << log.back().toStdString();
    }
}

// A failure on the main thread after the work is done is one more logged
// failure: the event loop goes on and later steps still run.
TEST_F(MyThreadTest, AThrowingCompletionOrPostedStepIsLoggedAndTheProgramLives)
{
    const struct
    {
        const char* name;
        std::function<void(std::function<void()> failing)> post;
        std::function<void()> failing;
        const char* expected;
    } cases[] = {
        {"completion, std exception", [](auto f) { TMyThread::Anonymous([] {}, f); },
         [] { throw std::runtime_error("conclusão falhou"); }, "postToMainThread: conclusão falhou"},
        {"completion, not an exception class", [](auto f) { TMyThread::Anonymous([] {}, f); },
         [] { throw 7; }, "postToMainThread: Unknown exception"},
        {"posted step", [](auto f) { zk::postToMainThread(f); },
         [] { throw std::logic_error("passo falhou"); }, "postToMainThread: passo falhou"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = logged().size();
        bool failed = false;
        c.post([&] {
            failed = true;
            c.failing();
        });
        ASSERT_TRUE(zk::test::serveEventsUntil([&] { return failed && logged().size() > before; }));
        EXPECT_EQ(logged().back(), QString::fromUtf8(c.expected));
        bool later = false;
        zk::postToMainThread([&] { later = true; });
        EXPECT_TRUE(zk::test::serveEventsUntil([&] { return later; }));
    }
}

TEST_F(MyThreadTest, WorksOverlapAndCompleteInTheOrderTheyEnd)
{
    std::vector<int> order;
    std::atomic<int> concurrent{0}, maxConcurrent{0};
    std::atomic<bool> firstRunning{false}, secondRunning{false}, secondCompleted{false};
    // Each work ends on the other's step, not after a span of its own: the
    // second waits until the first runs, the first until the second has
    // completed, so they overlap and end second first on any machine.
    const auto bound = std::chrono::steady_clock::now() + zk::test::kEventWait;
    auto work = [&](std::atomic<bool>* running, const std::atomic<bool>* until) {
        return [&, running, until] {
            const int now = ++concurrent;
            int prev = maxConcurrent.load();
            while (now > prev && !maxConcurrent.compare_exchange_weak(prev, now)) {
            }
            *running = true;
            while (!*until && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --concurrent;
        };
    };
    TMyThread::Anonymous(work(&firstRunning, &secondCompleted), [&] { order.push_back(1); });
    TMyThread::Anonymous(work(&secondRunning, &firstRunning), [&] {
        order.push_back(2);
        secondCompleted = true;
    });
    ASSERT_TRUE(zk::test::serveEventsUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(maxConcurrent.load(), 2);
}

TEST_F(MyThreadTest, HandOverRunsOnTheMainThreadBeforeTheCompletion)
{
    std::vector<std::string> steps;
    QThread* handOverThread = nullptr;
    bool rethrown = false;
    TMyThread::Anonymous(
        [&] {
            zk::runOnMainThreadAndWait([&] {
                handOverThread = QThread::currentThread();
                steps.push_back("hand-over");
            });
            try {
                zk::runOnMainThreadAndWait([] { throw std::runtime_error("no main"); });
            } catch (const std::runtime_error&) {
                rethrown = true;
            }
        },
        [&] { steps.push_back("completion"); });
    ASSERT_TRUE(zk::test::serveEventsUntil([&] { return steps.size() == 2; }));
    EXPECT_EQ(steps, (std::vector<std::string>{"hand-over", "completion"}));
    EXPECT_EQ(handOverThread, QThread::currentThread());
    EXPECT_TRUE(rethrown);

    // On the main thread the step runs at once.
    bool direct = false;
    zk::runOnMainThreadAndWait([&] { direct = true; });
    EXPECT_TRUE(direct);
}

TEST_F(MyThreadTest, WaitForAllIsBoundedAndServesHandOvers)
{
    std::atomic<bool> release{false};
    TMyThread::Anonymous([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // The worker cannot end before the release below: a wait that came back
    // at all, and false, held its bound, however long the machine took.
    EXPECT_FALSE(TMyThread::WaitForAll(150));
    EXPECT_EQ(TMyThread::runningCount(), 1);
    release = true;
    EXPECT_TRUE(TMyThread::WaitForAll(zk::test::kEventWaitMs));

    // A worker waiting for the main thread does not dead-lock the wait.
    bool stepRan = false;
    TMyThread::Anonymous([&] { zk::runOnMainThreadAndWait([&] { stepRan = true; }); });
    EXPECT_TRUE(TMyThread::WaitForAll(zk::test::kEventWaitMs));
    EXPECT_TRUE(stepRan);
}

TEST_F(MyThreadTest, AfterShutdownBeginsNothingMoreRunsOnTheMainThread)
{
    std::atomic<bool> release{false};
    std::atomic<bool> handOverReturned{false};
    bool stepRan = false, completed = false;
    TMyThread::Anonymous(
        [&] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            zk::runOnMainThreadAndWait([&] { stepRan = true; });
            handOverReturned = true;
        },
        [&] { completed = true; });
    TMyThread::beginShutdown();
    release = true;
    EXPECT_TRUE(TMyThread::WaitForAll(zk::test::kEventWaitMs));
    EXPECT_TRUE(handOverReturned);
    zk::test::serveEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(stepRan);
    EXPECT_FALSE(completed);
}

#if !defined(__SANITIZE_ADDRESS__)
// The process's resident memory, in bytes.
long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> campos = statm.readAll().split(' ');
    return campos.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}
#endif

TEST_F(MyThreadTest, MemoryAFinishedWorkFreedGoesBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator holds freed memory in its quarantine, by design";
#else
    // A work that leaves its heap in pieces, as a synchronization does: 48
    // MiB of small blocks, every 64th kept (so nothing can be cut off the
    // heap's end), the rest freed.
    constexpr int kBlocos = 48 * 1024;
    constexpr int kBloco = 1024;
    std::vector<char*> mantidos;
    const long long antes = residentBytes();
    TMyThread::Anonymous([&mantidos] {
        std::vector<char*> blocos(kBlocos);
        for (auto& b : blocos) {
            b = new char[kBloco];
            std::fill_n(b, kBloco, 'x');
        }
        for (int i = 0; i < kBlocos; ++i) {
            if (i % 64 == 0)
                mantidos.push_back(blocos[static_cast<size_t>(i)]);
            else
                delete[] blocos[static_cast<size_t>(i)];
        }
    });
    ASSERT_TRUE(TMyThread::WaitForAll(zk::test::kEventWaitMs));
    const long long depois = residentBytes();
    for (char* b : mantidos)
        delete[] b;
    ASSERT_GT(antes, 0);
    // What stays is the kept blocks' pages (a few MiB), not the 47 MiB freed.
    EXPECT_LT(depois - antes, 16LL * 1024 * 1024) << "resident before " << antes << ", after " << depois;
#endif
}

} // namespace

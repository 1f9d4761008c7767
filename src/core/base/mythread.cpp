#include "core/base/mythread.h"

#include "core/base/errorsink.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zk {
namespace {

struct Registry
{
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int critical = 0;
};

// Work threads are detached and may still be finishing when the process
// exits (shutdown waits only so long), so the registry they report to is
// built in static storage and never destroyed.
Registry& registry()
{
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* r = ::new (storage) Registry();
    return *r;
}

std::atomic<bool>& shutdownFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

// Wakes WaitForAll on the main thread often enough to serve hand-overs.
constexpr int kWaitSliceMs = 10;

// glibc keeps what a thread freed in that thread's own heap, in pieces between
// blocks still in use, and gives none of it back on its own: after a
// synchronization of a large store the idle program held some ten megabytes it
// no longer used. Once the last work ends, the freed pages go back to the
// system (the allocations themselves stay where they are).
void releaseFreedWorkMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void postToMainThread(std::function<void()> step)
{
    if (!step)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [step = std::move(step)] {
            try {
                step();
            } catch (...) {
                RegistrarExcecaoAtual(QStringLiteral("postToMainThread"));
            }
        },
        Qt::QueuedConnection);
}

void runOnMainThreadAndWait(const std::function<void()>& step)
{
    if (!step)
        return;
    if (isMainThread()) {
        step();
        return;
    }
    if (shutdownFlag().load())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;

    struct HandOver
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr error;
    };
    auto state = std::make_shared<HandOver>();
    QMetaObject::invokeMethod(
        app,
        [state, step] {
            std::exception_ptr error;
            if (!shutdownFlag().load()) {
                try {
                    step();
                } catch (...) {
                    error = std::current_exception();
                }
            }
            std::lock_guard lock(state->mutex);
            state->error = error;
            state->finished = true;
            state->done.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(state->mutex);
    while (!state->finished) {
        // Shutdown may begin while we wait: the main thread then no longer
        // serves us, so stop waiting rather than hang.
        if (state->done.wait_for(lock, std::chrono::milliseconds(50), [&] { return state->finished; }))
            break;
        if (shutdownFlag().load())
            return;
    }
    if (state->error)
        std::rethrow_exception(state->error);
}

void TMyThread::Anonymous(std::function<void()> work, std::function<void()> onTerminated)
{
    if (!work)
        return;
    {
        std::lock_guard lock(registry().mutex);
        ++registry().running;
    }
    try {
        std::thread([work = std::move(work), onTerminated = std::move(onTerminated)]() mutable {
            try {
                work();
            } catch (...) {
                RegistrarExcecaoAtual(QStringLiteral("TMyThread.Anonymous"));
            }
            // Release what the work captured here, on its own thread.
            work = nullptr;
            if (onTerminated && !shutdownFlag().load()) {
                postToMainThread([done = std::move(onTerminated)] {
                    if (!shutdownFlag().load())
                        done();
                });
            }
            onTerminated = nullptr;
            std::lock_guard lock(registry().mutex);
            // Before the count drops, so that whoever waits for every work to
            // end finds the memory already given back.
            if (registry().running == 1)
                releaseFreedWorkMemory();
            --registry().running;
            registry().changed.notify_all();
        }).detach();
    } catch (...) {
        // No thread could be started: the work never runs; the caller's
        // completion is not called either, as for empty work.
        RegistrarExcecaoAtual(QStringLiteral("TMyThread.Anonymous"));
        std::lock_guard lock(registry().mutex);
        --registry().running;
        registry().changed.notify_all();
    }
}

int TMyThread::runningCount()
{
    std::lock_guard lock(registry().mutex);
    return registry().running;
}

bool TMyThread::WaitForAll(int timeoutMs)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    const bool serveEvents = QCoreApplication::instance() && isMainThread();
    for (;;) {
        {
            std::unique_lock lock(registry().mutex);
            if (registry().running == 0)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            if (!serveEvents) {
                registry().changed.wait_until(lock, deadline, [] { return registry().running == 0; });
                return registry().running == 0;
            }
            registry().changed.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs),
                                        [] { return registry().running == 0; });
            if (registry().running == 0)
                return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, kWaitSliceMs);
    }
}

void TMyThread::beginShutdown(bool shuttingDown)
{
    shutdownFlag().store(shuttingDown);
}

bool TMyThread::shuttingDown()
{
    return shutdownFlag().load();
}

void TMyThread::WaitForCriticalWork()
{
    std::unique_lock lock(registry().mutex);
    registry().changed.wait(lock, [] { return registry().critical == 0; });
}

TrabalhoCritico::TrabalhoCritico()
{
    std::lock_guard lock(registry().mutex);
    ++registry().critical;
}

TrabalhoCritico::~TrabalhoCritico()
{
    std::lock_guard lock(registry().mutex);
    --registry().critical;
    registry().changed.notify_all();
}

int TrabalhoCritico::ativos()
{
    std::lock_guard lock(registry().mutex);
    return registry().critical;
}

} // namespace zk

#pragma once
// The one way long work leaves the main thread.
//
// TMyThread::Anonymous runs the work on a new thread and then queues the
// completion to the main thread (through the application object's event loop).
// An exception escaping the work or the completion is logged with
// RegistrarExcecao and never ends the process. Running work is counted so that
// shutdown can wait for it with a bound.
#include <functional>

namespace zk {

class TMyThread
{
public:
    // Returns at once. With an empty work nothing happens at all (no thread,
    // no completion). The completion runs on the main thread after the work,
    // also when the work threw; hand-overs the work made to the main thread run
    // before it. Completions are dropped once shutdown has begun.
    static void Anonymous(std::function<void()> work, std::function<void()> onTerminated = {});

    // Number of works still running.
    static int runningCount();

    // Waits until no work is running or timeoutMs has passed; true when none
    // is left. On the main thread it keeps serving hand-overs while it waits,
    // so workers blocked in runOnMainThreadAndWait can finish.
    static bool WaitForAll(int timeoutMs);

    // From now on completions are dropped and runOnMainThreadAndWait returns
    // without running its step. false ends that state again (tests).
    static void beginShutdown(bool shuttingDown = true);
    static bool shuttingDown();

    // Waits, with no bound, until no TrabalhoCritico is alive.
    static void WaitForCriticalWork();
};

// Held around work that must not be cut by the program closing (rebuilding
// the database with its saved tables): the shutdown waits for it without a
// bound, where ordinary work gets a bounded wait. Any thread.
class TrabalhoCritico
{
public:
    TrabalhoCritico();
    ~TrabalhoCritico();
    TrabalhoCritico(const TrabalhoCritico&) = delete;
    TrabalhoCritico& operator=(const TrabalhoCritico&) = delete;
    // Number of live tokens.
    static int ativos();
};

// True on the thread of the application object (or when there is none yet).
bool isMainThread();

// Runs step on the main thread and waits for it: at once when already there;
// returns without running it during shutdown or when there is no application
// object. An exception thrown by step is rethrown in the caller.
void runOnMainThreadAndWait(const std::function<void()>& step);

// Queues step to the main thread without waiting. Exceptions are logged.
void postToMainThread(std::function<void()> step);

} // namespace zk

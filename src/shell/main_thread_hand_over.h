#pragma once
// Hands a step from any thread to the main thread and waits for it, for the
// main window's services. Called on the main thread the step runs at once.
// Once closed (the window is going away or the event loop has ended) calls
// return at once without running their step, and every worker still waiting
// is released: the main thread never waits for a worker.
#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zk {

class MainThreadHandOver
{
public:
    // context: a main-thread object that outlives every posted step or is
    // closed before it goes (the main window closes this in its destructor).
    explicit MainThreadHandOver(QObject* context);
    ~MainThreadHandOver();
    MainThreadHandOver(const MainThreadHandOver&) = delete;
    MainThreadHandOver& operator=(const MainThreadHandOver&) = delete;

    // True when step ran. Exceptions from step are caught and logged.
    bool run(const std::function<void()>& step);
    // Main thread.
    void close();
    bool closed() const;

    // Steps handed over and not yet finished; with every caller waiting for
    // its own step this never exceeds the number of calling threads.
    int pending() const;
    int maxPending() const;

private:
    struct State
    {
        mutable std::mutex mutex;
        std::condition_variable finished;
        bool closed = false;
        int pending = 0;
        int maxPending = 0;
    };

    QObject* context_;
    std::shared_ptr<State> state_;
};

} // namespace zk

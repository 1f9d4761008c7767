/*
 * Runs a step on the thread that owns a context object and returns once it has run. A call made on
 * that thread runs the step at once; any other thread posts it through a queued invocation and
 * blocks. The mutex, flags and counters live in a shared State, so posted steps still find them
 * after this object is gone. close(), also called by the destructor, stops later steps and wakes
 * every waiting caller.
 */
#include "shell/main_thread_hand_over.h"

#include "core/base/errorsink.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>

namespace zk {
namespace {

// Logs anything a step throws and returns normally, so a throwing step still counts as done and
// run() returns true.
void runGuarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("std::exception"),
                         QStringLiteral("MainThreadHandOver"));
    } catch (...) {
        RegistrarExcecao(QStringLiteral("unknown exception"), QStringLiteral("unknown"),
                         QStringLiteral("MainThreadHandOver"));
    }
}

} // namespace

MainThreadHandOver::MainThreadHandOver(QObject* context)
    : context_(context), state_(std::make_shared<State>())
{}

MainThreadHandOver::~MainThreadHandOver()
{
    close();
}

bool MainThreadHandOver::run(const std::function<void()>& step)
{
    // On the context's own thread, posting and then waiting would block the event loop that has to
    // run the step.
    if (QThread::currentThread() == context_->thread()) {
        if (closed())
            return false;
        runGuarded(step);
        return true;
    }

    // The posted lambda holds its own copy of the state, so the object's destruction cannot free
    // the mutex it locks.
    auto state = state_;
    auto done = std::make_shared<bool>(false);
    {
        // Posting under the lock: close() cannot slip in between the check
        // and the post, so nothing is ever posted to a context being destroyed.
        std::lock_guard lock(state->mutex);
        if (state->closed)
            return false;
        ++state->pending;
        state->maxPending = std::max(state->maxPending, state->pending);
        QMetaObject::invokeMethod(
            context_,
            [state, done, step] {
                {
                    std::lock_guard lock(state->mutex);
                    // Closed before its turn: the step is skipped, done stays false and the waiter
                    // returns false.
                    if (state->closed)
                        return;
                }
                runGuarded(step);
                {
                    std::lock_guard lock(state->mutex);
                    *done = true;
                }
                state->finished.notify_all();
            },
            Qt::QueuedConnection);
    }

    std::unique_lock lock(state->mutex);
    // Also wakes on close; a close while the step is running returns false before the step has
    // ended.
    state->finished.wait(lock, [&] { return *done || state->closed; });
    // pending counts callers that are waiting; maxPending keeps its peak.
    --state->pending;
    return *done;
}

void MainThreadHandOver::close()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }
    state_->finished.notify_all();
}

bool MainThreadHandOver::closed() const
{
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

int MainThreadHandOver::pending() const
{
    std::lock_guard lock(state_->mutex);
    return state_->pending;
}

int MainThreadHandOver::maxPending() const
{
    std::lock_guard lock(state_->mutex);
    return state_->maxPending;
}

} // namespace zk

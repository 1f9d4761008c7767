#pragma once
// The one gate every synchronization passes: full, incremental, after an
// update, the pending uploads, the logoff and the company switch, and the
// printing timer's cycle. Only one holder at a time.
//
// A caller takes the gate before its sequence starts (on the main thread,
// before handing work to a worker) and keeps the hold alive until the
// sequence's last step, usually by capturing it in both the work and its
// completion: the gate opens when the last copy of the hold goes, on
// whichever thread that is. Entering never waits.
//
// Work that must not start while the gate is held (loading another company,
// whose load runs an incremental synchronization of its own) is handed to
// aoLiberar: it runs right after the gate opens, on the thread that opens it,
// or at once when the gate is open already.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zk::sync {

class SyncGate
{
    struct State
    {
        std::atomic<bool> taken{false};
        std::mutex mutex; // guards pending
        std::vector<std::function<void()>> pending;
    };

public:
    class Turn
    {
    public:
        explicit Turn(std::shared_ptr<State> state) : state_(std::move(state)) {}
        ~Turn()
        {
            std::vector<std::function<void()>> later;
            {
                std::lock_guard lock(state_->mutex);
                later.swap(state_->pending);
                state_->taken.store(false);
            }
            for (auto& step : later)
                step();
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        std::shared_ptr<State> state_;
    };
    using Hold = std::shared_ptr<const Turn>;

    // The hold, or null when another caller has the gate.
    Hold tryEnter()
    {
        bool expected = false;
        if (!state_->taken.compare_exchange_strong(expected, true))
            return nullptr;
        return std::make_shared<const Turn>(state_);
    }
    bool busy() const { return state_->taken.load(); }

    // Runs step once the gate is open (see the file comment). A step must
    // not throw.
    void aoLiberar(std::function<void()> step)
    {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->taken.load()) {
                state_->pending.push_back(std::move(step));
                return;
            }
        }
        step();
    }

private:
    // Shared with the turns, so a hold that outlives the gate's owner
    // releases nothing that is gone.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace zk::sync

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
#include <atomic>
#include <memory>

namespace zk::sync {

class SyncGate
{
public:
    class Turn
    {
    public:
        explicit Turn(std::shared_ptr<std::atomic<bool>> taken) : taken_(std::move(taken)) {}
        ~Turn() { taken_->store(false); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        std::shared_ptr<std::atomic<bool>> taken_;
    };
    using Hold = std::shared_ptr<const Turn>;

    // The hold, or null when another caller has the gate.
    Hold tryEnter()
    {
        bool expected = false;
        if (!taken_->compare_exchange_strong(expected, true))
            return nullptr;
        return std::make_shared<const Turn>(taken_);
    }
    bool busy() const { return taken_->load(); }

private:
    // Shared with the turns, so a hold that outlives the gate's owner
    // releases nothing that is gone.
    std::shared_ptr<std::atomic<bool>> taken_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace zk::sync

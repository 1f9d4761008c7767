#pragma once
// The lock of one connection: recursive, and able to tell how deeply the
// calling thread holds it, so a thread that must wait while the database file
// is being rebuilt can step out of the lock (when it holds it only once)
// instead of blocking the thread that rebuilds it.
#include <atomic>
#include <mutex>
#include <thread>

namespace zk {

class ConnectionMutex
{
public:
    void lock()
    {
        const auto me = std::this_thread::get_id();
        if (owner_.load() == me) {
            ++depth_;
            return;
        }
        mutex_.lock();
        owner_ = me;
        depth_ = 1;
    }

    bool try_lock()
    {
        const auto me = std::this_thread::get_id();
        if (owner_.load() == me) {
            ++depth_;
            return true;
        }
        if (!mutex_.try_lock())
            return false;
        owner_ = me;
        depth_ = 1;
        return true;
    }

    void unlock()
    {
        if (--depth_ == 0) {
            owner_ = std::thread::id();
            mutex_.unlock();
        }
    }

    // How many times the calling thread holds the lock (0 when it does not).
    int depthHeldByMe() const { return owner_.load() == std::this_thread::get_id() ? depth_ : 0; }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;
};

} // namespace zk

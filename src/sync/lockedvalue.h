#pragma once
// A value shared between the thread that sets it (the hub, the orchestrator)
// and the workers that read it while a client runs: every read is a copy and
// every write replaces it whole.
#include <QMutex>
#include <QMutexLocker>
#include <utility>

namespace zk::sync {

template <class T> class LockedValue
{
public:
    LockedValue() = default;
    explicit LockedValue(T value) : value_(std::move(value)) {}
    LockedValue(const LockedValue&) = delete;
    LockedValue& operator=(const LockedValue&) = delete;

    T get() const
    {
        QMutexLocker lock(&mutex_);
        return value_;
    }
    void set(T value)
    {
        QMutexLocker lock(&mutex_);
        value_ = std::move(value);
    }

private:
    mutable QMutex mutex_;
    T value_{};
};

} // namespace zk::sync

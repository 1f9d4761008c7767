/*
 * Holds the one optional fixed moment behind Clock under a single mutex. now() returns it while
 * set, else local system time. exchange swaps it and returns the previous one, which lets
 * ScopedClock restore an outer moment or the real clock.
 */
#include "core/base/clock.h"

#include <mutex>
#include <utility>

namespace zk {

namespace {

struct ClockState
{
    std::mutex mutex;
    std::optional<QDateTime> fixed;
};

ClockState& state()
{
    static ClockState s;
    return s;
}

} // namespace

QDateTime Clock::now()
{
    ClockState& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.fixed)
            return *s.fixed;
    }
    // Read outside the lock, since the system time needs no shared state.
    return QDateTime::currentDateTime();
}

void Clock::set(const QDateTime& moment)
{
    exchange(moment);
}

void Clock::advance(std::chrono::milliseconds step)
{
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    const QDateTime from = s.fixed ? *s.fixed : QDateTime::currentDateTime();
    s.fixed = from.addMSecs(step.count());
}

void Clock::reset()
{
    exchange(std::nullopt);
}

std::optional<QDateTime> Clock::exchange(std::optional<QDateTime> moment)
{
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.fixed, std::move(moment));
}

ScopedClock::ScopedClock(const QDateTime& moment) : previous_(Clock::exchange(moment)) {}

ScopedClock::~ScopedClock()
{
    Clock::exchange(std::move(previous_));
}

} // namespace zk

#pragma once
// The program's one clock: everything that asks "now" (report dates and
// times, the error log's day and purge, the token-expiry margin, sync marks,
// the print timer) asks Clock, so a test moves time instead of waiting for it.
//
// Clock reads local wall time. A test sets it to a fixed moment, which then
// stands still until the test sets or advances it again; ScopedClock does
// that for one scope and puts back whatever was there before (the real clock
// or an outer test's moment). Every call is thread-safe, so workers and the
// main thread read the same moment. Measuring elapsed time for time-outs is
// not "now": that stays on std::chrono::steady_clock.
#include <QDate>
#include <QDateTime>
#include <chrono>
#include <optional>

namespace zk {

class Clock
{
public:
    // Local date and time: the set moment while one is set, else the system's.
    static QDateTime now();
    static QDate today() { return now().date(); }

    // Tests. set() fixes the clock at a moment; advance() moves it forward
    // (backward for a negative step), fixing it first at the real time when
    // nothing was set; reset() gives back the system's time.
    static void set(const QDateTime& moment);
    static void advance(std::chrono::milliseconds step);
    static void reset();

private:
    friend class ScopedClock;
    static std::optional<QDateTime> exchange(std::optional<QDateTime> moment);
};

// Fixes the clock at a moment for the life of this object (tests).
class ScopedClock
{
public:
    explicit ScopedClock(const QDateTime& moment);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

    void set(const QDateTime& moment) { Clock::set(moment); }
    void advance(std::chrono::milliseconds step) { Clock::advance(step); }

private:
    std::optional<QDateTime> previous_;
};

} // namespace zk

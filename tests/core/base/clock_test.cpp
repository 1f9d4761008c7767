/*
 * Checks the clock: with no scope it reads the system time, and a ScopedClock pins a moment that
 * stands still until advance() moves it, that nested scopes restore on exit, and that other
 * threads read too.
 */
#include "core/base/clock.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QDateTime kMoment(QDate(2024, 3, 5), QTime(23, 59, 30));

TEST(ClockTest, ReadsTheSystemTimeWhenNothingIsSet)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime read = zk::Clock::now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_LE(before, read);
    EXPECT_LE(read, after);
}

TEST(ClockTest, ASetMomentStandsStillUntilAdvancedAcrossMidnight)
{
    zk::ScopedClock clock(kMoment);
    EXPECT_EQ(zk::Clock::now(), kMoment);
    EXPECT_EQ(zk::Clock::now(), kMoment);
    // 23:59:30 plus 45 s gives 00:00:15 on the 6th, so today() moves to the next day; going back 1
    // min lands at 23:59:15 on the 5th.
    clock.advance(45s);
    EXPECT_EQ(zk::Clock::now(), QDateTime(QDate(2024, 3, 6), QTime(0, 0, 15)));
    EXPECT_EQ(zk::Clock::today(), QDate(2024, 3, 6));
    clock.advance(-1min);
    EXPECT_EQ(zk::Clock::today(), QDate(2024, 3, 5));
}

TEST(ClockTest, AScopePutsBackTheOuterMomentThenTheSystemTime)
{
    {
        zk::ScopedClock outer(kMoment);
        {
            zk::ScopedClock inner(kMoment.addDays(10));
            EXPECT_EQ(zk::Clock::today(), QDate(2024, 3, 15));
        }
        EXPECT_EQ(zk::Clock::now(), kMoment);
    }
    // today() is read before currentDate(), so midnight passing in between leaves it one day
    // behind; the -1 allows for that.
    EXPECT_GE(zk::Clock::today(), QDate::currentDate().addDays(-1));
    EXPECT_NE(zk::Clock::now(), kMoment);
}

TEST(ClockTest, WorkersReadTheMomentTheTestSet)
{
    zk::ScopedClock clock(kMoment);
    std::vector<QDateTime> seen(4);
    std::vector<std::thread> workers;
    for (auto& slot : seen)
        workers.emplace_back([&slot] { slot = zk::Clock::now(); });
    for (auto& w : workers)
        w.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, kMoment);
}

} // namespace

// Work that waits for the synchronization gate to open.
#include "sync/syncgate.h"

#include <gtest/gtest.h>
#include <thread>

namespace zk::test {
namespace {

TEST(SyncGateTest, WorkHandedOverRunsOnceTheLastHoldGoesAndAtOnceWhenTheGateIsOpen)
{
    sync::SyncGate gate;
    int ran = 0;
    bool openWhenRun = false;
    gate.aoLiberar([&] { ++ran; });
    EXPECT_EQ(ran, 1); // nobody holds it

    sync::SyncGate::Hold hold = gate.tryEnter();
    ASSERT_TRUE(hold);
    gate.aoLiberar([&] {
        ++ran;
        openWhenRun = !gate.busy();
    });
    sync::SyncGate::Hold copy = hold;
    hold.reset();
    EXPECT_EQ(ran, 1);
    std::thread worker([c = std::move(copy)]() mutable { c.reset(); });
    worker.join();
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(openWhenRun); // a step may take the gate again

    sync::SyncGate::Hold next = gate.tryEnter();
    ASSERT_TRUE(next);
    next.reset();
    EXPECT_EQ(ran, 2); // handed-over work runs once
}

} // namespace
} // namespace zk::test

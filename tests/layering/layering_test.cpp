// The layering of the source tree, written once: which room may include
// which. Lower rooms never include higher ones; where they must reach up they
// call an interface core declares. Each target links exactly the rooms its
// sources include.
#include "layering.h"

#include <gtest/gtest.h>

using zk::test::Room;

namespace {

const std::vector<Room> kRooms = {
    {"core/base", "zk_core_base", {}},
    {"core/store", "zk_core_store", {"core/base"}},
    {"core/session", "zk_core_session", {"core/store"}},
    {"sync", "zk_sync", {"core/session"}},
    // The store adapter will link the engine to the whole core.
    {"report", "zk_report", {"core/session"}},
    {"report/screens", "zk_report_screens", {"report"}},
    // The invoice page drawn from an NF-e: above the engine, which never
    // includes it, so that the engine knows nothing of one document kind.
    {"report/danfe", "zk_report_danfe", {"report"}},
    {"platform", "zk_platform", {"core/session"}},
    // Self-update and update scripts: logic below the screens, Qt Core only,
    // that only the program's assembly uses.
    {"update", "zk_update", {"sync"}},
    {"shell", "zk_shell", {"sync", "platform", "report/screens"}},
    {"labels", "zk_labels", {"shell", "report", "sync", "platform"}},
    {"autoprint", "zk_autoprint", {"shell", "report", "report/danfe", "sync", "platform"}},
    {"app", "ZelkoriaImpressao", {"labels", "autoprint", "shell", "update"}},
};

// One upward include (low/uses_high.cpp, line 2) and a build file that does
// not link what it includes.
const std::vector<Room> kFixtureRooms = {
    {"low", "zk_low", {}},
    {"high", "zk_high", {"low"}},
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

TEST(Layering, NoSourceIncludesARoomAboveIt)
{
    const auto findings = zk::test::upwardIncludes(ZK_SOURCE_ROOT, kRooms);
    EXPECT_TRUE(findings.empty()) << joined(findings);
}

TEST(Layering, EachTargetLinksExactlyTheRoomsItIncludes)
{
    const auto findings = zk::test::linkMismatches(ZK_SOURCE_ROOT, kRooms);
    EXPECT_TRUE(findings.empty()) << joined(findings);
}

TEST(LayeringChecker, NamesTheFileAndLineOfAnUpwardInclude)
{
    EXPECT_EQ(zk::test::upwardIncludes(ZK_FIXTURE_ROOT, kFixtureRooms),
              std::vector<std::string>{"low/uses_high.cpp:2: low may not include high/widget.h"});
}

TEST(LayeringChecker, NamesATargetThatDoesNotLinkWhatItIncludes)
{
    EXPECT_EQ(zk::test::linkMismatches(ZK_FIXTURE_ROOT, kFixtureRooms),
              std::vector<std::string>{"low/CMakeLists.txt: zk_low includes high but does not link zk_high"});
}

} // namespace

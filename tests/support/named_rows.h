#pragma once
// Parameterised suites name their rows after the `name` each case carries
// (letters, digits and underscores, unique in the suite), so a row's test
// name is the same in every build and a failing row can be rerun by name:
//   INSTANTIATE_TEST_SUITE_P(Language, ExpressionTable, ::testing::ValuesIn(kCases), RowName{});
// Each case struct also gets a PrintTo beside it, so a failing row prints
// what it was made of.
#include <gtest/gtest.h>
#include <string>

namespace zk::test {

struct RowName
{
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

// False, naming each one on standard error, when a row of a parameterised
// suite is known only by its index. The test mains refuse to run then, so a
// row without a name fails the build's test discovery.
bool everyRowIsNamed();

} // namespace zk::test

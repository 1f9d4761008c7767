/*
 * Walks every suite GoogleTest has registered and checks each value-parameterised test, since only
 * those have rows. A row's name is the part after the last '/' in the test name. A row whose name
 * is all digits is reported on standard error, and the function then returns false.
 */
#include "support/named_rows.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace zk::test {

bool everyRowIsNamed()
{
    bool named = true;
    const auto& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const auto& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const auto& test = *suite.GetTestInfo(j);
            if (!test.value_param())
                continue;
            const std::string name = test.name();
            // When the name has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole
            // name is used. For example, "Sum/3" gives the row "3".
            const std::string row = name.substr(name.rfind('/') + 1);
            // GoogleTest's own names for rows are their indexes.
            if (!row.empty() &&
                std::all_of(row.begin(), row.end(), [](unsigned char c) { return std::isdigit(c); })) {
                std::cerr << suite.name() << "." << name
                          << ": a table row without a name; give its case a name and the suite RowName{}\n";
                // The scan goes on after the first unnamed row, so one run lists every unnamed
                // row.
                named = false;
            }
        }
    }
    return named;
}

} // namespace zk::test

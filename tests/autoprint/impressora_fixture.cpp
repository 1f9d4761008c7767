/*
 * Starts the private print system after the database setup, failing the test with its error, and
 * stops it before the database teardown.
 */
#include "impressora_fixture.h"

namespace zk::test {

void ImpressoraDbTest::SetUp()
{
    AutoprintDbTest::SetUp();
    try {
        cups = std::make_unique<PrivateCups>();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

void ImpressoraDbTest::TearDown()
{
    cups.reset();
    AutoprintDbTest::TearDown();
}

} // namespace zk::test

#pragma once
// A print test's data (documentos_fixture.h) with the private print system
// (cups_fixture.h) running; a print system that cannot start fails the test
// with the reason and leaves cups null.
#include "cups_fixture.h"
#include "documentos_fixture.h"

#include <memory>

namespace zk::test {

class ImpressoraDbTest : public AutoprintDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<PrivateCups> cups;
};

} // namespace zk::test

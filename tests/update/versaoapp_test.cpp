// The program's record of which scripts ran: its write depends on nothing a
// script may have left on the table.
#include "core/base/clock.h"
#include "scripts_fixture.h"
#include "support/named_rows.h"
#include "update/versaoapp.h"

namespace zk::test {
namespace {

struct LeftOnTheRecordCase
{
    std::string name;
    std::string statement; // as a script of an older release could leave it
};

void PrintTo(const LeftOnTheRecordCase& c, std::ostream* os)
{
    *os << c.name;
}

const LeftOnTheRecordCase kLeftOnTheRecordCases[] = {
    {"IndexTooBigForAnyOtherVersion",
     "CREATE INDEX x ON versao_app (zeroblob(iif(versao_bd = '5', 0, 2000000000)))"},
    {"TriggerRefusingTheWrite",
     "CREATE TRIGGER x BEFORE UPDATE ON versao_app BEGIN SELECT RAISE(ABORT, 'no'); END"},
};

class LeftOnTheRecordTable : public ScriptsFixture, public ::testing::TestWithParam<LeftOnTheRecordCase>
{
};

TEST_P(LeftOnTheRecordTable, IsDroppedAndTheVersionWritten)
{
    const LeftOnTheRecordCase& c = GetParam();
    setRecorded(QStringLiteral("5"));
    db.execute(QString::fromStdString(c.statement));

    EXPECT_NO_THROW(update::GravarVersaoBd(db, QString::number(kPrograma), Clock::now()));
    EXPECT_EQ(update::LerVersaoBd(db), QString::number(kPrograma));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from sqlite_master where tbl_name = 'versao_app' "
                                       "and type <> 'table'"))
                  .toInt(),
              0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LeftOnTheRecordTable, ::testing::ValuesIn(kLeftOnTheRecordCases),
                         RowName{});

} // namespace
} // namespace zk::test

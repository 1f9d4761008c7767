// Taking a name off the list of changed tables.
#include "support/named_rows.h"
#include "sync/sincronizador.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

// Each case gives the list before the call, the name to take, the result RetirarTabelaReceber must
// return, and the list it must leave behind.
struct TakeCase
{
    const char* name;
    QStringList before;
    QString table;
    bool taken;
    QStringList after;
};
// Makes gtest print only the case name, not the lists, when a case fails.
void PrintTo(const TakeCase& c, std::ostream* os)
{
    *os << c.name;
}

class TakeTable : public ::testing::TestWithParam<TakeCase>
{
};

TEST_P(TakeTable, RemovesOnlyTheFirstEqualName)
{
    QStringList list = GetParam().before;
    EXPECT_EQ(sync::TSincronizador::RetirarTabelaReceber(&list, GetParam().table), GetParam().taken);
    EXPECT_EQ(list, GetParam().after);
}

// ListedTwice removes only the first "produto" and leaves {"venda","produto"}. EmptyName returns
// false and leaves the list as it was, even though the list holds an empty entry. CaseMatters
// shows that the name comparison is case-sensitive.
const TakeCase kTakeCases[] = {
    {"Listed", {"produto", "venda"}, "venda", true, {"produto"}},
    {"ListedTwice", {"produto", "venda", "produto"}, "produto", true, {"venda", "produto"}},
    {"NotListed", {"produto"}, "venda", false, {"produto"}},
    {"EmptyName", {"", "produto"}, "", false, {"", "produto"}},
    {"CaseMatters", {"Produto"}, "produto", false, {"Produto"}},
};
INSTANTIATE_TEST_SUITE_P(Names, TakeTable, ::testing::ValuesIn(kTakeCases), RowName{});

TEST(TakeTableWithoutList, AMissingListTakesNothing)
{
    // A null list pointer returns false, and no list is touched.
    EXPECT_FALSE(sync::TSincronizador::RetirarTabelaReceber(nullptr, "produto"));
}

} // namespace
} // namespace zk::test

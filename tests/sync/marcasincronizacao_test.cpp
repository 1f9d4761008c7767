// The companies' marks in table config, read and written with bound
// statements of their own.
#include "core/store/database.h"
#include "support/named_rows.h"
#include "sync/marcasincronizacao.h"
#include "sync_fixture.h"

namespace zk::test {
namespace {

// One row of the parameter table. It holds the raw value put into data_ultima_sincronizacao and
// the text anterior must give back as yyyy-MM-dd HH:mm:ss, or "-" when it returns nothing.
struct StoredMark
{
    const char* name;
    QVariant stored;  // data_ultima_sincronizacao as the row holds it
    const char* read; // "-" for none
};
// gtest calls this to print a parameter in failure output, so only the case name shows instead of
// the QVariant.
void PrintTo(const StoredMark& c, std::ostream* os)
{
    *os << c.name;
}

class StoredMarkTable : public SyncFixture, public ::testing::WithParamInterface<StoredMark>
{
};

TEST_P(StoredMarkTable, ReadsAMarkOnlyFromARealMoment)
{
    Database& db = hub->ConexaoWeb();
    // The mark goes in through a bound :m, so each case's raw variant, null and empty string
    // included, is what the column receives.
    db.execute("insert into config (codigo, empresa_idpk, data_ultima_sincronizacao) values (1, 10, :m)",
               {{"m", GetParam().stored}});
    const auto mark = sync::MarcasSincronizacao(db).anterior(10);
    // anterior's empty result is turned into "-" so both outcomes compare as one string against
    // the row's expectation.
    EXPECT_EQ(mark ? mark->toString("yyyy-MM-dd HH:mm:ss").toStdString() : "-", GetParam().read);
}

// ISO text and dd/MM/yyyy text both read as the same moment. Null, empty, the 1899-12-30 day zero
// and the impossible 31/02 all read as no mark.
const StoredMark kStoredMarks[] = {
    {"Stored", QString("2024-03-02 10:00:00"), "2024-03-02 10:00:00"},
    {"Regional", QString("02/03/2024 10:00:00"), "2024-03-02 10:00:00"},
    {"Null", QVariant(), "-"},
    {"Empty", QString(""), "-"},
    {"DayZero", QString("1899-12-30 00:00:00"), "-"},
    {"NotADate", QString("31/02/2024 10:00:00"), "-"},
};
INSTANTIATE_TEST_SUITE_P(Marks, StoredMarkTable, ::testing::ValuesIn(kStoredMarks), RowName{});

class MarcasTest : public SyncFixture
{
};

// garantirLinha gives true only when it inserts the row, so the second call gives false. Company
// 20 has no row, so gravar creates one with the next codigo, 2, and the second gravar overwrites
// that mark instead of adding a row.
TEST_F(MarcasTest, CompanyWithoutARowGetsTheNextCodeAndAWrittenMarkReplacesTheOld)
{
    Database& db = hub->ConexaoWeb();
    sync::MarcasSincronizacao marcas(db);
    EXPECT_FALSE(marcas.anterior(10));
    EXPECT_TRUE(marcas.garantirLinha(10));
    EXPECT_FALSE(marcas.garantirLinha(10));
    marcas.gravar(20, QDateTime(QDate(2024, 3, 10), QTime(9, 59, 50))); // no row yet: made
    marcas.gravar(20, QDateTime(QDate(2024, 3, 11), QTime(8, 0, 0)));
    EXPECT_EQ(db.scalar("select group_concat(codigo || ':' || empresa_idpk || ':' || "
                        "ifnull(data_ultima_sincronizacao, '-')) from config")
                  .toString(),
              "1:10:-,2:20:2024-03-11 08:00:00");
    // A row created by garantirLinha still has a null mark, so company 10 reads as having none.
    EXPECT_FALSE(marcas.anterior(10));
}

} // namespace
} // namespace zk::test

// Opening the database on a disk without room: the failure says it is a full
// disk (apart from other failures to open), and nothing of the file is moved,
// replaced or lost, so a start once room is made finds every row.
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "store_test_helpers.h"
#include "support/named_rows.h"
#include "support/small_disk.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QTemporaryDir>
#include <optional>
#include <ostream>

namespace zk::test {
namespace {

struct FullDiskCase
{
    std::string name;
    bool existingDatabase; // a database with rows was there before the disk filled
    qint64 bytesLeft;      // -1: the disk is not filled
};
void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int kStoredRows = 50;

class FullDiskOpenTable : public TempDataRoot, public ::testing::WithParamInterface<FullDiskCase>
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        disk_.emplace(root());
        if (!disk_->mounted())
            GTEST_SKIP() << "no disk of its own here: " << disk_->refusal().toStdString();
    }
    void TearDown() override
    {
        disk_.reset();
        TempDataRoot::TearDown();
    }

    void storeRows()
    {
        TDm dm;
        for (int i = 1; i <= kStoredRows; ++i)
            dm.Conexao().execute("insert into pais (pai_idpk, pai_descricao) values (:i, :d)",
                                 {{":i", i}, {":d", QString(200, 'p')}});
    }
    QStringList backupCopies() const { return QDir(path("DatabaseEtiquetas/backup")).entryList(QDir::Files); }

    std::optional<SmallDisk> disk_;
};

TEST_P(FullDiskOpenTable, SaysTheDiskIsFullAndKeepsEveryRowForTheStartAfterRoomIsMade)
{
    const FullDiskCase& c = GetParam();
    if (c.existingDatabase)
        storeRows();
    if (c.bytesLeft >= 0) {
        ASSERT_TRUE(disk_->fillLeaving(c.bytesLeft));
    }

    RecordingScreen screen;
    {
        TDm dm;
        if (c.bytesLeft < 0) {
            EXPECT_NO_THROW(dm.Conexao().open());
        } else {
            try {
                dm.Conexao().open();
                ADD_FAILURE() << "the database opened on a full disk";
            } catch (const DatabaseError& e) {
                EXPECT_TRUE(e.isDiskFull()) << e.message().toStdString() << " (code " << e.code()
                                            << ", errno " << e.systemErrno() << ")";
            }
        }
    }
    // A full disk is no damaged file: nothing set aside, nothing said yet.
    EXPECT_TRUE(backupCopies().isEmpty()) << backupCopies().join(' ').toStdString();
    EXPECT_TRUE(screen.shown().isEmpty()) << screen.shown().join('|').toStdString();

    if (c.bytesLeft >= 0) {
        ASSERT_TRUE(disk_->makeRoom());
    }
    TDm dm;
    EXPECT_EQ(dm.Conexao().scalar("select count(*) from pais").toInt(), c.existingDatabase ? kStoredRows : 0);
    EXPECT_EQ(dm.Conexao().scalar("pragma integrity_check").toString(), "ok");
}

const FullDiskCase kFullDiskCases[] = {
    {"NewDatabaseZeroBytesFree", false, 0},
    {"NewDatabaseAFewKilobytesFree", false, 8 * 1024},
    {"NewDatabaseRoomEnough", false, -1},
    {"StoredDatabaseZeroBytesFree", true, 0},
    {"StoredDatabaseAFewKilobytesFree", true, 8 * 1024},
    {"StoredDatabaseRoomEnough", true, -1},
};
INSTANTIATE_TEST_SUITE_P(DataModule, FullDiskOpenTable, ::testing::ValuesIn(kFullDiskCases), RowName{});

TEST(DatabaseErrorKind, AFileThatCannotBeOpenedForAnotherReasonIsNoFullDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder where the file should be: SQLite cannot open it, with room to spare.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/database.db"));
    Database db(dir.path() + "/database.db");
    try {
        db.open();
        ADD_FAILURE() << "a folder opened as a database";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(e.isDiskFull()) << e.message().toStdString();
    }
}

} // namespace
} // namespace zk::test

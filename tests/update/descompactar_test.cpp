// Extracting a package: only the expected file, and nothing at all from a
// suspect archive.
#include "support/named_rows.h"
#include "update/descompactar.h"
#include "update_fixture.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace zk::test {
namespace {

using update::descompactarPacote;
using update::LimitesZip;

// Each entry gives a name, its contents and an optional mode; for a link, the contents are its
// target.
struct UnzipCase
{
    std::string name;
    std::vector<ZipEntry> entries;
    bool ok;
};

void PrintTo(const UnzipCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kProgram = "program bytes";

// Only the first row succeeds, with its extra file and folder skipped; every other row lacks the
// top-level program or holds a name that leaves the folder, a link or a device, and each of those
// refuses the whole archive.
const UnzipCase kUnzipCases[] = {
    {"TheExpectedFileAmongOthers",
     {{"LEIAME.txt", "x"}, {"ZelkoriaImpressao", kProgram}, {"sub/", ""}},
     true},
    {"TheProgramMissing", {{"LEIAME.txt", "x"}}, false},
    {"TheProgramInASubfolderOnly", {{"sub/ZelkoriaImpressao", kProgram}}, false},
    {"ParentStep", {{"ZelkoriaImpressao", kProgram}, {"../x", "evil"}}, false},
    {"AbsoluteName", {{"ZelkoriaImpressao", kProgram}, {"/tmp/abs", "evil"}}, false},
    {"ParentStepInsideAPath", {{"ZelkoriaImpressao", kProgram}, {"sub/../../x", "evil"}}, false},
    {"Backslash", {{"ZelkoriaImpressao", kProgram}, {"..\\x", "evil"}}, false},
    {"DrivePrefix", {{"ZelkoriaImpressao", kProgram}, {"C:x", "evil"}}, false},
    {"SymbolicLink", {{"ZelkoriaImpressao", kProgram}, {"link", "/etc/passwd", S_IFLNK | 0777}}, false},
    {"TheProgramAsALink", {{"ZelkoriaImpressao", "/bin/sh", S_IFLNK | 0777}}, false},
    {"Device", {{"ZelkoriaImpressao", kProgram}, {"dev", "", S_IFCHR | 0600}}, false},
};

class UnzipTable : public ::testing::TestWithParam<UnzipCase>
{
protected:
    // A fresh temporary folder per row, so files from one row never reach the next.
    QTemporaryDir dir;
};

TEST_P(UnzipTable, ExtractsOnlyTheExpectedFileFromASoundArchive)
{
    const QString zip = dir.path() + QStringLiteral("/p.zip");
    const QString out = dir.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    makeZip(zip, GetParam().entries);
    // The list names the only files wanted from the archive.
    const auto r = descompactarPacote(zip, out, {QStringLiteral("ZelkoriaImpressao")});
    EXPECT_EQ(r.ok, GetParam().ok) << r.motivo.toStdString();
    if (GetParam().ok) {
        EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("ZelkoriaImpressao")});
        EXPECT_EQ(readFile(out + QStringLiteral("/ZelkoriaImpressao")), QByteArray::fromStdString(kProgram));
    } else {
        EXPECT_FALSE(r.motivo.isEmpty());
        // A refused archive leaves the output folder empty, with System included in the listing so
        // that links and devices are counted too.
        EXPECT_TRUE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    }
    // The escaping names must never create files outside the output folder.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/x")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/abs")));
}

INSTANTIATE_TEST_SUITE_P(Unzip, UnzipTable, ::testing::ValuesIn(kUnzipCases), RowName{});

class Unzip : public ::testing::Test
{
protected:
    QString zip() const { return dir.path() + QStringLiteral("/p.zip"); }
    QString out() const { return dir.path() + QStringLiteral("/out"); }
    void SetUp() override { QDir().mkpath(out()); }
    QTemporaryDir dir;
};

// Writing a hundred thousand entries takes minutes under the sanitizers, so
// this one runs in the release leg only.
using LongRunUnzip = Unzip;

TEST_F(LongRunUnzip, AHundredThousandEntriesAreRefusedBeforeAnyIsRead)
{
    std::vector<ZipEntry> entries(100000);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].name = QStringLiteral("f%1").arg(i).toStdString();
    // The program is the first entry, so only the entry count can cause the refusal.
    entries[0].name = "ZelkoriaImpressao";
    makeZip(zip(), entries);
    const auto r = descompactarPacote(zip(), out(), {QStringLiteral("ZelkoriaImpressao")});
    EXPECT_FALSE(r.ok);
    // The refusal reason names the count it found.
    EXPECT_TRUE(r.motivo.contains(QStringLiteral("100000 entries"))) << r.motivo.toStdString();
    EXPECT_TRUE(filesIn(out()).isEmpty());
}

TEST_F(Unzip, ABombIsStoppedAtTheSizeCap)
{
    // Four MiB of zeros compresses below 64 KiB, as the next line checks, so only the expanded
    // size can trip the limits given below.
    makeZip(zip(), {{"ZelkoriaImpressao", std::string(4 * 1024 * 1024, '\0')}});
    EXPECT_LT(QFileInfo(zip()).size(), 64 * 1024);
    const auto r =
        descompactarPacote(zip(), out(), {QStringLiteral("ZelkoriaImpressao")}, LimitesZip{64, 1024 * 1024});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.motivo.contains(QStringLiteral("bytes"))) << r.motivo.toStdString();
}

TEST_F(Unzip, AFileThatIsNotAZipIsRefused)
{
    // An HTML page saved under the zip's name fails when the archive is opened, before any entry
    // is read.
    writeFile(zip(), "<html>Not found</html>");
    const auto r = descompactarPacote(zip(), out(), {QStringLiteral("ZelkoriaImpressao")});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.motivo.contains(QStringLiteral("cannot open"))) << r.motivo.toStdString();
}

} // namespace
} // namespace zk::test

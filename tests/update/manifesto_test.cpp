// The version file's version number and package hashes.
#include "support/named_rows.h"
#include "update/manifesto.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

struct VersionCase
{
    std::string name;
    std::string file;
    int version; // -1: no version, no update
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

const VersionCase kVersionCases[] = {
    {"FourParts", R"({"version":"1.4.0.12"})", 14012},
    {"LettersAreDropped", R"({"version":"v2.0"})", 20},
    {"Empty", R"({"version":""})", -1},
    {"NoDigits", R"({"version":"abc"})", -1},
    {"TooLargeForThirtyTwoBits", R"({"version":"99999999999"})", -1},
    {"NotText", R"({"version":12})", -1},
    {"Missing", R"({"versao":"1.0"})", -1},
    {"NotAnObject", R"(["1.0"])", -1},
    {"HtmlPage", "<html><body>Not found</body></html>", -1},
};

class VersionTable : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionTable, ReadsTheDigitsOfTheVersionAsOneNumber)
{
    const auto leitura = update::lerManifesto(QByteArray::fromStdString(GetParam().file));
    // A failed read must still carry a reason, so motivo is expected non-empty whenever manifesto
    // is empty.
    if (GetParam().version < 0) {
        EXPECT_FALSE(leitura.manifesto);
        EXPECT_FALSE(leitura.motivo.isEmpty());
    } else {
        // ASSERT rather than EXPECT, so that a missing manifest stops the test before the
        // dereference below, printing the reason.
        ASSERT_TRUE(leitura.manifesto) << leitura.motivo.toStdString();
        EXPECT_EQ(leitura.manifesto->versao, GetParam().version);
    }
}

INSTANTIATE_TEST_SUITE_P(Manifest, VersionTable, ::testing::ValuesIn(kVersionCases), RowName{});

TEST(Manifest, KeepsOnlyWellFormedHashesInLowerCase)
{
    // Of the three entries, only the Linux64 one is a 64-digit hex string, in mixed case; "xyz" is
    // too short and "other" is a number.
    const auto leitura = update::lerManifesto(R"({"version":"1.0.0.2","sha256":{
        "Linux64/ZelkoriaImpressao.zip":"ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789",
        "Win32/ZelkoriaImpressao.zip":"xyz", "other": 5}})");
    ASSERT_TRUE(leitura.manifesto);
    // A size of exactly 1 shows that the bad entries were dropped, not kept with an empty hash.
    ASSERT_EQ(leitura.manifesto->sha256.size(), 1u);
    EXPECT_EQ(leitura.manifesto->sha256.at(QStringLiteral("Linux64/ZelkoriaImpressao.zip")),
              "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
}

} // namespace
} // namespace zk::test

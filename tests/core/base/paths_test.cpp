#include "core/base/paths.h"
#include "support/temp_data_root.h"

#include <QDir>

namespace {

using PathsTest = zk::test::TempDataRoot;

TEST_F(PathsTest, DataRootIsTheInjectedFolderWithTrailingSlash)
{
    EXPECT_EQ(zk::ObterCaminhoSistema(), root());
    EXPECT_TRUE(zk::ObterCaminhoSistema().endsWith('/'));
}

TEST_F(PathsTest, SafeChildPathRefusesNamesThatLeaveTheFolder)
{
    const QString folder = root() + "rel";
    struct Case
    {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {"modelo.fr3", true}, {"a b ç.fr3", true}, {"", false},         {".", false},   {"..", false},
        {"../x.fr3", false},  {"a/b.fr3", false},  {"a\\b.fr3", false}, {"C:x", false}, {"x\ny", false},
    };
    for (const auto& c : cases) {
        const QString got = zk::Paths::safeChildPath(folder, QString::fromUtf8(c.name));
        EXPECT_EQ(!got.isEmpty(), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(got, folder + "/" + QString::fromUtf8(c.name));
        }
    }
}

} // namespace

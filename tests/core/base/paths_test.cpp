#include "core/base/api.h"
#include "core/base/paths.h"
#include "core/base/textfile.h"
#include "support/loopback_server.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <sys/stat.h>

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

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Folders made for the user's data are the user's alone whatever the umask;
// folders that were there keep their mode.
TEST_F(PathsTest, FoldersCreatedForUserDataAreTheUsersAloneWhateverTheUmask)
{
    zk::test::LoopbackServer server;
    server.on("GET", "/f", zk::test::Route::ok("bytes"));
    ASSERT_TRUE(QDir().mkpath(path("kept")));
    ASSERT_EQ(::chmod(QFile::encodeName(path("kept")).constData(), 0755), 0);

    struct Case
    {
        const char* name;
        std::function<void(const QString& base)> create; // makes base + "/x/y"
    };
    const Case cases[] = {
        {"folder",
         [](const QString& base) {
             EXPECT_TRUE(zk::Paths::ensureFolder(base + "/x/y"));
         }},
        {"text file",
         [](const QString& base) {
             zk::GravarArquivoTexto(base + "/x/y/a.txt", "a");
         }},
        {"private file",
         [](const QString& base) {
             zk::GravarArquivoPrivado(base + "/x/y/a.bin", "a");
         }},
        {"download",
         [&](const QString& base) {
             EXPECT_EQ(
                 zk::TApi::New({}, 3000, 3000)->DownloadFile(server.url("/f"), base + "/x/y/f")->statusCode(),
                 200);
         }},
    };
    for (const mode_t mask : {mode_t(0), mode_t(022)}) {
        const mode_t previous = ::umask(mask);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with umask " + std::to_string(mask));
            const QString base = path(QStringLiteral("kept/%1-%2").arg(c.name).arg(mask));
            c.create(base);
            for (const QString& folder : {base, base + "/x", base + "/x/y"})
                EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
        }
        ::umask(previous);
    }
    EXPECT_EQ(modeOf(path("kept")), 0755u);
}

} // namespace

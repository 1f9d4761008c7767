// The single-instance key, the lock and the runtime folder it lives in. The
// hand-over between two real processes is in tests/app.
#include "platform/instanciaunica.h"
#include "support/named_rows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::test {
namespace {

using platform::HashInstancia;
using platform::InstanciaUnica;

// Lowercase hex digest, 32 characters for MD5's 128 bits.
QString md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

struct KeyCase
{
    std::string name;
    QString path;
    // The hand-lowered UTF-8 bytes pin which letters are folded and the encoding that is hashed.
    QByteArray hashedBytes; // what the key must be the MD5 of
};
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstanceKey : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(InstanceKey, IsTheMd5OfTheUtf8PathWithOnlyAsciiLettersLowered)
{
    EXPECT_EQ(HashInstancia(GetParam().path), md5(GetParam().hashedBytes));
}

// In the accented rows only the ASCII letters are lowered; É stays capital in the expected bytes.
const KeyCase kKeys[] = {
    {"AsciiCaseFolds", QStringLiteral("/opt/App/Zelkoria"), "/opt/app/zelkoria"},
    {"AccentedCapitalStays", QStringLiteral("/opt/É/Zelkoria"), QStringLiteral("/opt/É/zelkoria").toUtf8()},
    {"AccentedSmallStays", QStringLiteral("/opt/é/zelkoria"), QStringLiteral("/opt/é/zelkoria").toUtf8()},
    {"SpacesAndDigitsKept", QStringLiteral("/home/Loja 2/ZK"), "/home/loja 2/zk"},
};
INSTANTIATE_TEST_SUITE_P(Paths, InstanceKey, ::testing::ValuesIn(kKeys), RowName{});

TEST(InstanceKey, SameLettersInOtherCaseShareAKeyButAccentedCaseDoesNot)
{
    EXPECT_EQ(HashInstancia("/opt/App/ZELKORIA"), HashInstancia("/opt/app/zelkoria"));
    EXPECT_NE(HashInstancia(QStringLiteral("/opt/É")), HashInstancia(QStringLiteral("/opt/é")));
    EXPECT_NE(HashInstancia("/opt/a/zelkoria"), HashInstancia("/opt/b/zelkoria"));
    EXPECT_EQ(HashInstancia("/x").size(), 32);
}

// Gives each test a fresh run folder with mode 0700. chmod follows mkdir because mkdir's mode is
// cut by the umask. UnsafeRuntimeFolder inherits this folder and then spoils it.
class InstanceLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        pasta_ = dir_.path() + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkdir(pasta_));
        ::chmod(QFile::encodeName(pasta_).constData(), 0700);
    }
    QTemporaryDir dir_;
    QString pasta_;
};

TEST_F(InstanceLock, OnlyOneHolderUntilItIsReleased)
{
    // The lock is keyed by the string, so the "outra" instance is independent of the two "k"
    // instances in the same folder.
    InstanciaUnica first("k", pasta_);
    InstanciaUnica second("k", pasta_);
    InstanciaUnica other("outra", pasta_);
    ASSERT_TRUE(first.Adquirir());
    EXPECT_FALSE(second.Adquirir());
    EXPECT_TRUE(other.Adquirir()); // another program path runs side by side
    first.Liberar();
    // Once the first holder releases, an instance that was refused earlier can take the lock.
    EXPECT_TRUE(second.Adquirir());
}

TEST_F(InstanceLock, AHandOverWithNobodyListeningEndsAtOnce)
{
    InstanciaUnica holder("k", pasta_);
    ASSERT_TRUE(holder.Adquirir());
    InstanciaUnica later("k", pasta_);
    EXPECT_FALSE(later.Adquirir());
    // Nobody listens on the holder's socket, so the hand-over reports failure.
    EXPECT_FALSE(later.EntregarAoAberto(300));
}

TEST_F(InstanceLock, AStaleSocketFileIsReplacedByTheNewHolder)
{
    InstanciaUnica holder("k", pasta_);
    // Puts a plain file where the socket goes; the holder must still be able to listen after
    // acquiring.
    QFile stale(holder.caminhoSocket());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_TRUE(holder.Adquirir());
    EXPECT_TRUE(holder.Escutar([] {}));
}

TEST_F(InstanceLock, OnlyTheLockHolderMayListen)
{
    InstanciaUnica holder("k", pasta_);
    ASSERT_TRUE(holder.Adquirir());
    InstanciaUnica later("k", pasta_);
    // later never acquired the lock, so it is refused listening.
    EXPECT_FALSE(later.Escutar([] {}));
}

struct FolderCase
{
    std::string name;
    std::function<void(const QString& folder)> spoil;
};
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnsafeRuntimeFolder : public InstanceLock, public ::testing::WithParamInterface<FolderCase>
{
};

// After spoiling, acquisition fails, a reason is given, and no lock file is created in the folder.
TEST_P(UnsafeRuntimeFolder, IsNotUsedAndSaysWhy)
{
    GetParam().spoil(pasta_);
    InstanciaUnica instancia("k", pasta_);
    EXPECT_FALSE(instancia.Adquirir());
    EXPECT_FALSE(instancia.motivo().isEmpty());
    EXPECT_FALSE(QFile::exists(instancia.caminhoTrava()));
}

const FolderCase kFolders[] = {
    {"OpenToOthers",
     [](const QString& f) {
         ::chmod(QFile::encodeName(f).constData(), 0777);
     }},
    {"OwnedBySomeoneElse",
     [](const QString& f) {
         // Giving a folder to another user needs privilege, so the row is skipped for non-root
         // runs.
         if (::getuid() != 0)
             GTEST_SKIP() << "needs root to give the folder away";
         ASSERT_EQ(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
     }},
    {"ASymbolicLink",
     [](const QString& f) {
         const QString real = f + QStringLiteral("-real");
         // The real folder is moved aside and a link put in its place, so the path still leads to
         // a 0700 folder.
         ASSERT_TRUE(QDir().rename(f, real));
         ASSERT_TRUE(QFile::link(real, f));
     }},
    {"Missing",
     [](const QString& f) {
         ASSERT_TRUE(QDir(f).removeRecursively());
     }},
};
INSTANTIATE_TEST_SUITE_P(Folders, UnsafeRuntimeFolder, ::testing::ValuesIn(kFolders), RowName{});

TEST(RuntimeFolder, TheFallbackIsAPrivateFolderOfThisUser)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is restored right after the call, before any assertion can end the test
    // early.
    qunsetenv("XDG_RUNTIME_DIR");
    const platform::PastaExecucao pasta = platform::ResolverPastaExecucao();
    qputenv("XDG_RUNTIME_DIR", saved);
    ASSERT_FALSE(pasta.caminho.isEmpty()) << pasta.motivo.toStdString();
    EXPECT_EQ(pasta.caminho, QStringLiteral("/tmp/zelkoria-%1").arg(::getuid()));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(pasta.caminho).constData(), &st), 0);
    // No group or other permission bits may be set on the fallback folder.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

} // namespace
} // namespace zk::test

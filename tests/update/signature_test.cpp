// Ed25519 signatures of the version file, and the release's signing tool.
#include "core/base/ed25519.h"
#include "support/event_wait.h"
#include "update_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

TEST(Signature, ASignatureVerifiesOnlyForTheSameBytesAndKey)
{
    const TestKeys keys = makeTestKeys();
    const TestKeys other = makeTestKeys();
    const QByteArray data = R"({"version":"1.0.0.2"})";
    const QByteArray sig = assinarEd25519(keys.privatePem, data);
    ASSERT_EQ(sig.size(), 64);
    EXPECT_TRUE(verificarAssinaturaEd25519(keys.publicPem, data, sig).ok);
    EXPECT_FALSE(verificarAssinaturaEd25519(keys.publicPem, data + " ", sig).ok);
    EXPECT_FALSE(verificarAssinaturaEd25519(other.publicPem, data, sig).ok);
    EXPECT_FALSE(verificarAssinaturaEd25519(keys.publicPem, data, sig.left(63)).ok);
    const auto noKey = verificarAssinaturaEd25519("not a key", data, sig);
    EXPECT_FALSE(noKey.ok);
    EXPECT_FALSE(noKey.motivo.isEmpty());
}

TEST(Signature, APrivateKeyThatIsNotEd25519IsRefused)
{
    EXPECT_THROW(assinarEd25519("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", "x"),
                 std::runtime_error);
}

class UpdateSignTool : public ::testing::Test
{
protected:
    int run(const QString& key, const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral(ZK_UPDATESIGN), {QStringLiteral("--key"), key, file});
        p.waitForFinished(kEventWaitMs);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
};

TEST_F(UpdateSignTool, SignsTheExactBytesBesideTheVersionFile)
{
    const TestKeys keys = makeTestKeys();
    const QByteArray version = "{\"version\": \"1.0.0.2\",\r\n \"sha256\": {}}\n";
    writeFile(path("key.pem"), keys.privatePem);
    writeFile(path("version.json"), version);
    ASSERT_EQ(run(path("key.pem"), path("version.json")), 0);
    const QByteArray sig = QByteArray::fromBase64(readFile(path("version.json.sig")));
    EXPECT_EQ(sig.size(), 64);
    EXPECT_TRUE(verificarAssinaturaEd25519(keys.publicPem, version, sig).ok);
}

TEST_F(UpdateSignTool, AKeyFileWithoutAnEd25519KeyWritesNothing)
{
    writeFile(path("version.json"), "{}");
    for (const QByteArray& key : {QByteArray("hello"), makeTestKeys().publicPem}) {
        writeFile(path("key.pem"), key);
        EXPECT_EQ(run(path("key.pem"), path("version.json")), 1);
        EXPECT_EQ(filesIn(dir.path()),
                  (QStringList{QStringLiteral("key.pem"), QStringLiteral("version.json")}));
    }
}

} // namespace
} // namespace zk::test

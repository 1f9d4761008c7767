#include "core/session/encryptedfilesecretstore.h"
#include "core/session/fallbacksecretstore.h"
#include "platform/keychainsecretstore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// No credential service can answer here: the session bus points at a socket
// that does not exist, so the test never reaches the user's real keyring.
class NoCredentialServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.path() + "/no-bus").toUtf8());
        qunsetenv("DISPLAY");
    }
    QTemporaryDir dir;
};

TEST_F(NoCredentialServiceTest, KeychainReportsUnavailableWithinItsBound)
{
    zk::KeychainSecretStore keychain(QStringLiteral("ZelkoriaImpressaoTeste"), std::chrono::seconds(3));
    EXPECT_THROW(keychain.put("senha:1", "x"), zk::SecretStoreUnavailable);
}

TEST_F(NoCredentialServiceTest, EncryptedFileTakesOver)
{
    const QString secrets = dir.path() + "/data/credenciais.dat";
    const QString key = dir.path() + "/config/credenciais.key";
    {
        zk::FallbackSecretStore store(std::make_unique<zk::KeychainSecretStore>(
                                          QStringLiteral("ZelkoriaImpressaoTeste"), std::chrono::seconds(3)),
                                      std::make_unique<zk::EncryptedFileSecretStore>(secrets, key));
        store.put("senha:42", "p@ss'word");
        EXPECT_FALSE(store.primaryAvailable());
        EXPECT_EQ(store.get("senha:42").value(), "p@ss'word");
    }
    // The next run finds it in the file.
    zk::EncryptedFileSecretStore file(secrets, key);
    EXPECT_EQ(file.get("senha:42").value(), "p@ss'word");
}

} // namespace

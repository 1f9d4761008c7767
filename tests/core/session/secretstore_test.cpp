#include "core/session/encryptedfilesecretstore.h"
#include "core/session/fallbacksecretstore.h"
#include "core/session/memorysecretstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class EncryptedFileSecretStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString secrets() const { return dir.path() + "/data/credenciais.dat"; }
    QString key() const { return dir.path() + "/config/ZelkoriaImpressao/credenciais.key"; }
    zk::EncryptedFileSecretStore store() const { return zk::EncryptedFileSecretStore(secrets(), key()); }
};

TEST(MemorySecretStoreTest, RoundTrip)
{
    zk::MemorySecretStore s;
    EXPECT_FALSE(s.get("senha:1").has_value());
    s.put("senha:1", "a'b");
    EXPECT_EQ(s.get("senha:1").value(), "a'b");
    s.remove("senha:1");
    EXPECT_FALSE(s.get("senha:1").has_value());
    s.remove("senha:1"); // removing what is not there is fine
}

TEST_F(EncryptedFileSecretStoreTest, RoundTripAcrossInstancesWithPrivateFiles)
{
    const QString password = QString::fromUtf8("s3nh@'\"çãé ✓");
    {
        auto s = store();
        EXPECT_FALSE(s.get(zk::chaveSenhaUsuario("7")).has_value()); // nothing stored yet, no files made
        EXPECT_FALSE(QFileInfo::exists(secrets()));
        s.put(zk::chaveSenhaUsuario("7"), password);
        s.put(zk::chaveSenhaUsuario("8"), "outra");
    }
    auto again = store();
    EXPECT_EQ(again.get("senha:7").value(), password);
    EXPECT_EQ(again.get("senha:8").value(), "outra");
    EXPECT_FALSE(again.get("senha:9").has_value());

    EXPECT_EQ(modeOf(key()), 0600u);
    EXPECT_EQ(modeOf(secrets()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(key()).absolutePath()), 0700u);
    EXPECT_EQ(readAll(key()).size(), 32);
    // Nothing readable in the file itself.
    const QByteArray raw = readAll(secrets());
    EXPECT_FALSE(raw.contains(password.toUtf8()));
    EXPECT_FALSE(raw.contains("outra"));
    EXPECT_FALSE(raw.contains("senha:7"));

    again.remove("senha:7");
    EXPECT_FALSE(store().get("senha:7").has_value());
    EXPECT_EQ(store().get("senha:8").value(), "outra");
}

TEST_F(EncryptedFileSecretStoreTest, EachSaveUsesAFreshNonce)
{
    auto s = store();
    s.put("senha:1", "x");
    const QByteArray first = readAll(secrets());
    s.put("senha:1", "x");
    EXPECT_NE(first, readAll(secrets()));
}

TEST_F(EncryptedFileSecretStoreTest, AlteredOrWrongKeyFileGivesAClearErrorNeverGarbage)
{
    auto s = store();
    s.put("senha:1", "segredo");
    const QByteArray good = readAll(secrets());

    struct Case
    {
        const char* name;
        std::function<QByteArray(QByteArray)> alter;
    };
    const std::vector<Case> cases = {
        {"one bit of the ciphertext",
         [](QByteArray b) {
             b[20] = char(b[20] ^ 1);
             return b;
         }},
        {"one bit of the tag",
         [](QByteArray b) {
             b[b.size() - 1] = char(b[b.size() - 1] ^ 0x80);
             return b;
         }},
        {"the header",
         [](QByteArray b) {
             b[0] = 'X';
             return b;
         }},
        {"truncated",
         [](QByteArray b) {
             return b.left(b.size() - 5);
         }},
        {"empty",
         [](QByteArray) {
             return QByteArray();
         }},
        {"plain JSON",
         [](QByteArray) {
             return QByteArray(R"({"senha:1":"x"})");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(secrets(), c.alter(good));
        EXPECT_THROW(s.get("senha:1"), zk::SecretStoreError);
    }

    writeAll(secrets(), good);
    EXPECT_EQ(s.get("senha:1").value(), "segredo");
    const QByteArray goodKey = readAll(key());
    writeAll(key(), QByteArray(32, 'k'));
    EXPECT_THROW(s.get("senha:1"), zk::SecretStoreError);
    QFile::remove(key());
    EXPECT_THROW(s.get("senha:1"), zk::SecretStoreError);
    writeAll(key(), goodKey);
    EXPECT_EQ(s.get("senha:1").value(), "segredo");
}

TEST_F(EncryptedFileSecretStoreTest, PutAfterDamageSetsTheBadFileAsideAndStartsOver)
{
    auto s = store();
    s.put("senha:1", "segredo");
    QByteArray bad = readAll(secrets());
    bad[10] = char(bad[10] ^ 0xff);
    writeAll(secrets(), bad);

    s.put("senha:2", "nova");
    EXPECT_EQ(s.get("senha:2").value(), "nova");
    EXPECT_FALSE(s.get("senha:1").has_value());
    EXPECT_EQ(readAll(secrets() + ".invalido"), bad);

    // A damaged key: both files are set aside and a new key is made.
    writeAll(key(), "short");
    s.put("senha:3", "outra");
    EXPECT_EQ(s.get("senha:3").value(), "outra");
    EXPECT_EQ(readAll(key()).size(), 32);
    EXPECT_EQ(modeOf(key()), 0600u);
}

TEST_F(EncryptedFileSecretStoreTest, LooseKeyPermissionsAreTightened)
{
    auto s = store();
    s.put("senha:1", "x");
    ASSERT_EQ(::chmod(QFile::encodeName(key()).constData(), 0644), 0);
    EXPECT_EQ(s.get("senha:1").value(), "x");
    EXPECT_EQ(modeOf(key()), 0600u);
}

// A primary that does not answer, or a working one, counting its calls.
class ScriptedStore : public zk::MemorySecretStore
{
public:
    bool answers = true;
    int calls = 0;
    std::optional<QString> get(const QString& k) override
    {
        check();
        return MemorySecretStore::get(k);
    }
    void put(const QString& k, const QString& v) override
    {
        check();
        MemorySecretStore::put(k, v);
    }
    void remove(const QString& k) override
    {
        check();
        MemorySecretStore::remove(k);
    }

private:
    void check()
    {
        ++calls;
        if (!answers)
            throw zk::SecretStoreUnavailable("sem serviço");
    }
};

TEST(FallbackSecretStoreTest, SilentPrimaryHandsOverToTheFallbackOnce)
{
    auto primary = std::make_unique<ScriptedStore>();
    auto fallback = std::make_unique<zk::MemorySecretStore>();
    primary->answers = false;
    ScriptedStore* p = primary.get();
    zk::MemorySecretStore* f = fallback.get();
    zk::FallbackSecretStore store(std::move(primary), std::move(fallback));

    store.put("senha:1", "x");
    EXPECT_FALSE(store.primaryAvailable());
    EXPECT_EQ(f->get("senha:1").value(), "x");
    EXPECT_EQ(store.get("senha:1").value(), "x");
    store.remove("senha:1");
    EXPECT_FALSE(store.get("senha:1").has_value());
    EXPECT_EQ(p->calls, 1); // never asked again after it failed to answer
}

TEST(FallbackSecretStoreTest, WorkingPrimaryHoldsTheSecretAndOldFallbackCopiesGo)
{
    auto primary = std::make_unique<ScriptedStore>();
    auto fallback = std::make_unique<zk::MemorySecretStore>();
    ScriptedStore* p = primary.get();
    zk::MemorySecretStore* f = fallback.get();
    f->put("senha:1", "antiga");
    f->put("senha:2", "so-no-arquivo");
    zk::FallbackSecretStore store(std::move(primary), std::move(fallback));

    // Stored in an earlier run without the primary: still found.
    EXPECT_EQ(store.get("senha:2").value(), "so-no-arquivo");

    store.put("senha:1", "nova");
    EXPECT_TRUE(store.primaryAvailable());
    EXPECT_EQ(p->MemorySecretStore::get("senha:1").value(), "nova");
    EXPECT_FALSE(f->get("senha:1").has_value());
    EXPECT_EQ(store.get("senha:1").value(), "nova");

    store.remove("senha:2");
    EXPECT_FALSE(store.get("senha:2").has_value());
}

} // namespace

/*
 * Tests the three secret stores. The in-memory store is checked on its own. The encrypted-file
 * store writes secrets under a key kept in its own file; these tests run in a temporary folder,
 * and each new store object over the same two paths reads back only what reached the disk. The
 * fallback store sends calls to a primary until the primary throws SecretStoreUnavailable, and
 * from then on to its fallback. Scripted primaries count calls or hold concurrent callers
 * together, and a log catcher counts the hand-over notes across simulated starts. Table-driven
 * cases check the wording of that note.
 */
#include "core/base/errorsink.h"
#include "core/session/encryptedfilesecretstore.h"
#include "core/session/fallbacksecretstore.h"
#include "core/session/memorysecretstore.h"
#include "support/event_wait.h"
#include "support/file_contents.h"
#include "support/named_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <thread>

namespace {

using zk::test::readFile;

// Returns only the permission bits of a path, such as 0600. It returns 0 when stat fails, so a
// missing path never matches an expected mode.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

// Overwrites the whole file with data. On an open failure the ASSERT leaves only this helper, and
// the calling test carries on.
void replaceFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class EncryptedFileSecretStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The path the store is given for its secrets. The file it actually writes is reported by
    // currentSecretsFile and lies in the same folder.
    QString secrets() const { return dir.path() + "/data/credenciais.dat"; }
    // The key lives in a separate configuration folder. Its folder and file permissions are
    // checked below.
    QString key() const { return dir.path() + "/config/ZelkoriaImpressao/credenciais.key"; }
    // Each call builds a new store object over the same two paths, so a later call sees only what
    // an earlier one wrote to disk.
    zk::EncryptedFileSecretStore store() const { return zk::EncryptedFileSecretStore(secrets(), key()); }
};

TEST(MemorySecretStoreTest, RoundTrip)
{
    // An absent key reads as nullopt, and a value holding a quote comes back unchanged.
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
    // Quotes, accented letters and a non-ASCII symbol check that the text survives the UTF-8 round
    // trip.
    const QString password = QString::fromUtf8("s3nh@'\"çãé ✓");
    {
        auto s = store();
        // A get on an empty folder creates neither the key nor a secrets file. currentSecretsFile
        // stays empty until the first put.
        EXPECT_FALSE(s.get(zk::chaveSenhaUsuario("7")).has_value()); // nothing stored yet, no files made
        EXPECT_TRUE(s.currentSecretsFile().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(key()));
        s.put(zk::chaveSenhaUsuario("7"), password);
        s.put(zk::chaveSenhaUsuario("8"), "outra");
    }
    // The first object has gone out of scope, so these values can only come from the files on
    // disk.
    auto again = store();
    EXPECT_EQ(again.get("senha:7").value(), password);
    EXPECT_EQ(again.get("senha:8").value(), "outra");
    EXPECT_FALSE(again.get("senha:9").has_value());

    const QString file = again.currentSecretsFile();
    // The written file is a sibling of the configured path whose name starts with "credenciais.".
    // The key and the file are 0600, and the key folder is 0700.
    EXPECT_EQ(QFileInfo(file).dir(), QFileInfo(secrets()).dir());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("credenciais.")) << file.toStdString();
    EXPECT_EQ(modeOf(key()), 0600u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(key()).absolutePath()), 0700u);
    // The key file holds exactly 32 raw bytes.
    EXPECT_EQ(readFile(key()).size(), 32);
    // Nothing readable in the file itself.
    const QByteArray raw = readFile(file);
    // Neither the values nor the key names appear in the raw bytes, so the names are encrypted
    // along with the values.
    EXPECT_FALSE(raw.contains(password.toUtf8()));
    EXPECT_FALSE(raw.contains("outra"));
    EXPECT_FALSE(raw.contains("senha:7"));

    // The removal persists: new objects no longer find senha:7 but still find senha:8.
    again.remove("senha:7");
    EXPECT_FALSE(store().get("senha:7").has_value());
    EXPECT_EQ(store().get("senha:8").value(), "outra");
}

TEST_F(EncryptedFileSecretStoreTest, EachSaveUsesAFreshNonce)
{
    auto s = store();
    s.put("senha:1", "x");
    const QByteArray first = readFile(s.currentSecretsFile());
    // Saving identical content a second time must give different bytes, as the test name says,
    // because of a fresh nonce.
    s.put("senha:1", "x");
    EXPECT_NE(first, readFile(s.currentSecretsFile()));
}

TEST_F(EncryptedFileSecretStoreTest, AnAlteredFileGivesAClearErrorNeverGarbage)
{
    auto s = store();
    s.put("senha:1", "segredo");
    const QString file = s.currentSecretsFile();
    const QByteArray good = readFile(file);

    // Each case takes the good bytes and returns an altered copy.
    struct Case
    {
        const char* name;
        std::function<QByteArray(QByteArray)> alter;
    };
    const std::vector<Case> cases = {
        {"one bit of the ciphertext",
         [](QByteArray b) {
             // Flips the lowest bit of byte 20, which the case name places in the ciphertext.
             b[20] = char(b[20] ^ 1);
             return b;
         }},
        {"one bit of the tag",
         [](QByteArray b) {
             // Flips the top bit of the last byte, which the case name places in the tag.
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
             // Unencrypted JSON with the right key name must also be refused, not read as plain
             // text.
             return QByteArray(R"({"senha:1":"x"})");
         }},
    };
    // Each alteration is written over the real file. get must throw SecretStoreError rather than
    // return nullopt or wrong text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replaceFile(file, c.alter(good));
        EXPECT_THROW(s.get("senha:1"), zk::SecretStoreError);
    }
    // With the original bytes back, the same object reads the secret again.
    replaceFile(file, good);
    EXPECT_EQ(s.get("senha:1").value(), "segredo");
}

// Another key, or none, finds nothing in a file it did not make and leaves
// it as it is, also when it saves: the file is not altered, only not its own.
TEST_F(EncryptedFileSecretStoreTest, AFileIsJudgedOnlyWithTheKeyThatMadeIt)
{
    auto s = store();
    s.put("senha:1", "segredo");
    const QString file = s.currentSecretsFile();
    const QByteArray good = readFile(file);
    const QByteArray goodKey = readFile(key());

    // Two ways of losing the key that wrote the file.
    const struct
    {
        const char* name;
        std::function<void()> changeKey;
    } cases[] = {
        {"another key",
         [&] {
             // A key of the right length, 32 bytes, that did not write the file.
             replaceFile(key(), QByteArray(32, 'k'));
         }},
        {"key missing",
         [&] {
             QFile::remove(key());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.changeKey();
        // Another key, or none at all, finds nothing here instead of throwing.
        EXPECT_FALSE(s.get("senha:1").has_value());
        // The put goes to a different file. The old file keeps its exact bytes and is not renamed
        // to ".invalido".
        s.put("senha:2", "do outro");
        EXPECT_EQ(s.get("senha:2").value(), "do outro");
        EXPECT_NE(s.currentSecretsFile(), file);
        EXPECT_EQ(readFile(file), good);
        EXPECT_FALSE(QFileInfo::exists(file + ".invalido"));
    }
    // Restoring the original key makes the first file current again. senha:1 reads back, and
    // senha:2, written under the other key, is not seen.
    replaceFile(key(), goodKey);
    EXPECT_EQ(s.get("senha:1").value(), "segredo");
    EXPECT_FALSE(s.get("senha:2").has_value());
}

// Two users of the machine (two configuration folders) over one data folder.
TEST_F(EncryptedFileSecretStoreTest, EachConfigurationFoldersSecretsSurviveTheOthersSaves)
{
    // Two key paths in different configuration folders share one secrets path.
    zk::EncryptedFileSecretStore ana(secrets(), dir.path() + "/config-ana/ZelkoriaImpressao/credenciais.key");
    zk::EncryptedFileSecretStore bia(secrets(), dir.path() + "/config-bia/ZelkoriaImpressao/credenciais.key");
    ana.put("senha:1", "da ana");
    bia.put("senha:2", "da bia");
    ana.put("senha:3", "outra da ana");
    bia.remove("senha:1"); // not hers: nothing of Ana's goes
    bia.put("senha:2", "nova da bia");

    EXPECT_EQ(ana.get("senha:1").value(), "da ana");
    EXPECT_EQ(ana.get("senha:3").value(), "outra da ana");
    // Each store sees only its own entries after the other's saves.
    EXPECT_FALSE(ana.get("senha:2").has_value());
    EXPECT_EQ(bia.get("senha:2").value(), "nova da bia");
    EXPECT_FALSE(bia.get("senha:1").has_value());
    // No file is set aside as ".invalido": each store treated the other's file as foreign, not
    // damaged.
    EXPECT_TRUE(QDir(QFileInfo(secrets()).absolutePath()).entryList({"*.invalido"}).isEmpty());
}

// The header and layout of files written before each key had its own file:
// "ZKS1" | nonce | ciphertext | tag, the header as additional data.
QByteArray earlierFormat(const QByteArray& key, const QByteArray& plain)
{
    // A fixed nonce of twelve 0x07 bytes makes the output depend only on the key and the plain
    // text.
    const QByteArray magic("ZKS1"), nonce(12, '\x07');
    // GCM ciphertext is as long as the plain text, so plain.size() + 16 leaves room to spare. The
    // tag is a separate 16 bytes.
    QByteArray cipher(plain.size() + 16, '\0'), tag(16, '\0');
    int len = 0, total = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    // The IV length is set before the second init supplies the key and the nonce.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(nonce.constData()));
    // A null output buffer makes OpenSSL take the four header bytes as additional data. The header
    // is authenticated but not encrypted.
    EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(magic.constData()), 4);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                      reinterpret_cast<const unsigned char*>(plain.constData()), plain.size());
    total = len;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + total, &len);
    total += len;
    // The tag is read only after the final step.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    return magic + nonce + cipher.left(total) + tag;
}

TEST_F(EncryptedFileSecretStoreTest, AnEarlierFileIsReadWithItsKeyAndFoldedIntoTheKeysOwnFile)
{
    // Both files are laid out by hand: a key of 32 'a' bytes, and an earlier-format file at the
    // configured secrets path itself.
    const QByteArray secretKey(32, 'a');
    QDir().mkpath(QFileInfo(key()).absolutePath());
    QDir().mkpath(QFileInfo(secrets()).absolutePath());
    replaceFile(key(), secretKey);
    replaceFile(secrets(), earlierFormat(secretKey, R"({"senha:1":"antiga"})"));
    auto s = store();
    EXPECT_EQ(s.get("senha:1").value(), "antiga");
    s.put("senha:2", "nova");
    // After a put the earlier file at secrets() is gone. senha:1 still reads, so its entries now
    // live in the key's own file.
    EXPECT_FALSE(QFileInfo::exists(secrets()));
    EXPECT_EQ(s.get("senha:1").value(), "antiga");
    EXPECT_EQ(s.get("senha:2").value(), "nova");

    // Made by another key: left as it is.
    const QByteArray foreign = earlierFormat(QByteArray(32, 'b'), R"({"senha:9":"de outro"})");
    replaceFile(secrets(), foreign);
    EXPECT_FALSE(s.get("senha:9").has_value());
    s.put("senha:3", "mais uma");
    EXPECT_EQ(readFile(secrets()), foreign);
}

TEST_F(EncryptedFileSecretStoreTest, PutAfterDamageSetsTheBadFileAsideAndStartsOver)
{
    auto s = store();
    s.put("senha:1", "segredo");
    const QString file = s.currentSecretsFile();
    QByteArray bad = readFile(file);
    // XOR with 0xff changes every bit of byte 20 of the current file.
    bad[20] = char(bad[20] ^ 0xff);
    replaceFile(file, bad);

    // Putting over the damaged file renames it to file + ".invalido" with its bytes intact. The
    // store starts over, so senha:1 is lost.
    s.put("senha:2", "nova");
    EXPECT_EQ(s.get("senha:2").value(), "nova");
    EXPECT_FALSE(s.get("senha:1").has_value());
    EXPECT_EQ(readFile(file + ".invalido"), bad);

    // A damaged key: both files are set aside and a new key is made.
    replaceFile(key(), "short");
    s.put("senha:3", "outra");
    EXPECT_EQ(s.get("senha:3").value(), "outra");
    EXPECT_EQ(readFile(key()).size(), 32);
    EXPECT_EQ(modeOf(key()), 0600u);
}

TEST_F(EncryptedFileSecretStoreTest, LooseKeyPermissionsAreTightened)
{
    auto s = store();
    s.put("senha:1", "x");
    // Loosens the key to 0644 after it was written. A plain get then restores 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(key()).constData(), 0644), 0);
    EXPECT_EQ(s.get("senha:1").value(), "x");
    EXPECT_EQ(modeOf(key()), 0600u);
}

// A primary that does not answer, or a working one, counting its calls.
class ScriptedStore : public zk::MemorySecretStore
{
public:
    // When answers is false, every call throws SecretStoreUnavailable. calls counts every call,
    // whether it answers or not.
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
    // A primary that never answers, and an empty fallback. Raw pointers are kept so both can be
    // inspected after they are moved into the store.
    auto primary = std::make_unique<ScriptedStore>();
    auto fallback = std::make_unique<zk::MemorySecretStore>();
    primary->answers = false;
    ScriptedStore* p = primary.get();
    zk::MemorySecretStore* f = fallback.get();
    zk::FallbackSecretStore store(std::move(primary), std::move(fallback));

    // The put's attempt at the primary throws. The store marks the primary unavailable and writes
    // to the fallback instead.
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
    // Entries seeded in the fallback before the store is built stand for an earlier run without
    // the primary.
    f->put("senha:1", "antiga");
    f->put("senha:2", "so-no-arquivo");
    zk::FallbackSecretStore store(std::move(primary), std::move(fallback));

    // Stored in an earlier run without the primary: still found.
    EXPECT_EQ(store.get("senha:2").value(), "so-no-arquivo");

    // The put lands in the primary and deletes the fallback's copy of the same key.
    store.put("senha:1", "nova");
    EXPECT_TRUE(store.primaryAvailable());
    // The qualified call reaches the base get directly, so it neither counts as a call nor goes
    // through check().
    EXPECT_EQ(p->MemorySecretStore::get("senha:1").value(), "nova");
    EXPECT_FALSE(f->get("senha:1").has_value());
    EXPECT_EQ(store.get("senha:1").value(), "nova");

    // A remove also reaches an entry that exists only in the fallback.
    store.remove("senha:2");
    EXPECT_FALSE(store.get("senha:2").has_value());
}

// A primary that does not answer, and lets no caller go before `callers` of
// them are inside it: they all meet it while it still counts as answering.
// The wait is bounded only so that a caller that never comes fails the test
// instead of hanging it.
class PrimaryFailingTogether : public zk::ISecretStore
{
public:
    explicit PrimaryFailingTogether(int callers) : expected_(callers) {}
    // Each member blocks inside failTogether and then throws; none of them returns a value.
    std::optional<QString> get(const QString&) override { failTogether(); }
    void put(const QString&, const QString&) override { failTogether(); }
    void remove(const QString&) override { failTogether(); }

    // Whether every expected caller was inside at once.
    bool met() const
    {
        std::lock_guard lock(mutex_);
        return inside_ >= expected_;
    }

private:
    // Each caller raises inside_ and wakes the others. It then waits up to kEventWait for all
    // expected callers. The lock is released before the throw, so the others can leave too.
    [[noreturn]] void failTogether()
    {
        {
            std::unique_lock lock(mutex_);
            ++inside_;
            everyoneInside_.notify_all();
            // The predicate is checked again after every wake. On timeout the caller still throws,
            // and met() then reports that the callers never met.
            everyoneInside_.wait_for(lock, zk::test::kEventWait, [this] { return inside_ >= expected_; });
        }
        throw zk::SecretStoreUnavailable("sem serviço");
    }

    const int expected_;
    mutable std::mutex mutex_;
    std::condition_variable everyoneInside_;
    int inside_ = 0;
};

TEST(FallbackSecretStoreTest, TwoCallersMeetingTheSilentPrimaryTellTheHandOverOnce)
{
    auto fallback = std::make_unique<zk::MemorySecretStore>();
    fallback->put("senha:1", "x");
    // Counts the notes passed to the store's note callback. It is atomic because both threads may
    // call it.
    std::atomic<int> notes{0};
    auto primary = std::make_unique<PrimaryFailingTogether>(2);
    const PrimaryFailingTogether* p = primary.get();
    zk::FallbackSecretStore store(std::move(primary), std::move(fallback),
                                  [&notes](const QString&) { ++notes; });

    std::optional<QString> first, second;
    {
        std::jthread a([&] { first = store.get("senha:1"); });
        std::jthread b([&] { second = store.get("senha:1"); });
    }
    // Makes sure both calls really overlapped inside the primary. Without that, a single note
    // would prove nothing about concurrent hand-over.
    ASSERT_TRUE(p->met());
    EXPECT_EQ(first.value_or("none"), "x");
    EXPECT_EQ(second.value_or("none"), "x");
    EXPECT_FALSE(store.primaryAvailable());
    // Two callers each met the failure, but the hand-over is reported exactly once.
    EXPECT_EQ(notes.load(), 1);
}

// The Qt log lines that name the encrypted file, and every record sent to
// the error log, while it lives.
class NotesAndErrors
{
public:
    NotesAndErrors()
    {
        // A static pointer lets the capture-free Qt handler reach this instance. Only one instance
        // may be alive at a time.
        current() = this;
        // Keeps the previous handler so the destructor can put it back.
        previous_ = qInstallMessageHandler(&NotesAndErrors::onMessage);
        zk::setErrorSink([this](const QString& message, const QString&, const QString&) {
            std::lock_guard lock(mutex_);
            errors_ << message;
        });
    }
    ~NotesAndErrors()
    {
        // Undoes the constructor's steps in reverse order.
        zk::setErrorSink({});
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    // Copies are deleted because current() holds this exact address.
    NotesAndErrors(const NotesAndErrors&) = delete;
    NotesAndErrors& operator=(const NotesAndErrors&) = delete;

    QStringList notes() const
    {
        std::lock_guard lock(mutex_);
        return notes_;
    }
    QStringList errors() const
    {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    static NotesAndErrors*& current()
    {
        static NotesAndErrors* c = nullptr;
        return c;
    }
    static void onMessage(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        // Only lines containing "arquivo cifrado" are recorded; all other messages are dropped
        // here.
        if (NotesAndErrors* c = current(); c && text.contains(QStringLiteral("arquivo cifrado"))) {
            std::lock_guard lock(c->mutex_);
            c->notes_ << text;
        }
    }

    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList notes_;
    QStringList errors_;
};

struct CasoServicoCredenciais
{
    std::string name;
    // Whether the scripted primary answers in every start.
    bool answers;      // whether the system's credential service answers
    int expectedNotes; // over all the starts
};

// Lets gtest print the row's name instead of the raw bytes of the struct.
void PrintTo(const CasoServicoCredenciais& c, std::ostream* os)
{
    *os << c.name;
}

class FallbackAcrossStarts : public ::testing::TestWithParam<CasoServicoCredenciais>
{
protected:
    // One data root for all the starts of a single test, so the marker file carries over from
    // start to start.
    QTemporaryDir dataRoot;
};

// Each start builds the program's store anew over the same data root and
// reads and stores the signed-in user's credentials, as the start-up
// sequence and a sign-in do.
TEST_P(FallbackAcrossStarts, TheHandOverIsNotedOncePerDeviceAndNeverAsAFailure)
{
    const CasoServicoCredenciais& c = GetParam();
    // The marker file given to notaUmaVezPorDispositivo. It is the only state the starts share.
    const QString marker = dataRoot.path() + "/credenciais.aviso";
    NotesAndErrors seen;
    // Five starts, each with a fresh primary and fallback. A silent service must be noted once
    // across all of them, not once per start.
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        auto primary = std::make_unique<ScriptedStore>();
        primary->answers = c.answers;
        zk::FallbackSecretStore store(std::move(primary), std::make_unique<zk::MemorySecretStore>(),
                                      zk::notaUmaVezPorDispositivo(marker));
        (void)store.get(zk::chaveSenhaUsuario("7"));
        store.put(zk::chaveSenhaUsuario("7"), "segredo");
        EXPECT_EQ(store.get(zk::chaveSenhaUsuario("7")).value(), "segredo");
        EXPECT_EQ(store.primaryAvailable(), c.answers);
    }
    // Checks the note count. The hand-over must never reach the error sink. The marker exists only
    // when a note was made.
    EXPECT_EQ(seen.notes().size(), c.expectedNotes) << seen.notes().join(" | ").toStdString();
    EXPECT_TRUE(seen.errors().isEmpty()) << seen.errors().join(" | ").toStdString();
    EXPECT_EQ(QFileInfo::exists(marker), c.expectedNotes > 0);
    if (!seen.notes().isEmpty()) {
        // A note begins with the primary's exception text, "sem serviço".
        EXPECT_TRUE(seen.notes().first().startsWith("sem serviço")) << seen.notes().first().toStdString();
    }
}

// The silent service gives exactly one note; the answering service gives none and leaves no
// marker.
const CasoServicoCredenciais kServicosCredenciais[] = {
    {"NoCredentialService", false, 1},
    {"AnsweringCredentialService", true, 0},
};
// RowName names each instantiated test after its row.
INSTANTIATE_TEST_SUITE_P(SecretStore, FallbackAcrossStarts, ::testing::ValuesIn(kServicosCredenciais),
                         zk::test::RowName{});

struct CasoTextoFallback
{
    std::string name;
    // The reason text before the note's fixed sentence.
    QString motivo; // as the credential service's layer words it
    QString texto;  // the note
};

void PrintTo(const CasoTextoFallback& c, std::ostream* os)
{
    *os << c.name;
}

class FallbackNoteText : public ::testing::TestWithParam<CasoTextoFallback>
{
};

// The reason often ends with the service's own words ("Unknown error"), which
// carry no full stop of their own.
TEST_P(FallbackNoteText, TheReasonAndTheHandOverReadAsTwoSentences)
{
    EXPECT_EQ(zk::textoFallbackCredenciais(GetParam().motivo).toStdString(), GetParam().texto.toStdString());
}

// Without a full stop, one is added. An existing full stop is kept. Trailing spaces are trimmed.
// An empty reason leaves only the fixed sentence.
const CasoTextoFallback kTextosFallback[] = {
    {"ReasonWithoutAFullStop", "O serviço não está disponível: Unknown error",
     "O serviço não está disponível: Unknown error. As credenciais serão guardadas no arquivo cifrado."},
    {"ReasonWithItsFullStop", "O serviço não respondeu.",
     "O serviço não respondeu. As credenciais serão guardadas no arquivo cifrado."},
    {"ReasonWithTrailingSpace", "Sem serviço.  ",
     "Sem serviço. As credenciais serão guardadas no arquivo cifrado."},
    {"NoReason", "", "As credenciais serão guardadas no arquivo cifrado."},
};
INSTANTIATE_TEST_SUITE_P(SecretStore, FallbackNoteText, ::testing::ValuesIn(kTextosFallback),
                         zk::test::RowName{});

} // namespace

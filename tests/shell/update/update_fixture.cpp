/*
 * Implements the self-update tests' shared helpers. ErrorRecorder keeps every logged error behind
 * a mutex, and its readers work on copies taken under that lock. makeTestKeys builds an Ed25519
 * key with OpenSSL and returns both halves as PEM. The file helpers write, read and list the files
 * a test prepares and checks.
 */
#include "update_fixture.h"

#include "core/base/ed25519.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdexcept>

namespace zk::test {

ErrorRecorder::ErrorRecorder()
{
    // The sink's second argument is ignored. Only the message and the label are kept, appended
    // under the lock in the order they arrive.
    setErrorSink([this](const QString& message, const QString&, const QString& label) {
        std::lock_guard lock(mutex_);
        errors_.push_back({message, label});
    });
}

ErrorRecorder::~ErrorRecorder()
{
    // The lambda captures this, so an empty sink is installed before the recorder goes away.
    setErrorSink({});
}

std::vector<LoggedError> ErrorRecorder::all() const
{
    std::lock_guard lock(mutex_);
    return errors_;
}

QStringList ErrorRecorder::labels() const
{
    QStringList out;
    // The loop runs over the copy returned by all(), so the mutex is not held while the list is
    // built.
    for (const auto& e : all())
        out << e.label;
    return out;
}

int ErrorRecorder::count(const QString& label) const
{
    // Counts exact matches; for example, labels {"a", "b", "a"} give count("a") == 2.
    return static_cast<int>(labels().count(label));
}

TestKeys makeTestKeys()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        throw std::runtime_error("cannot make an Ed25519 key");
    BIO* bio = BIO_new(BIO_s_mem());
    // Writes the key as unencrypted PEM into a memory BIO. BIO_get_mem_data points into the BIO's
    // own buffer, so the bytes are copied into a QByteArray before BIO_free.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    TestKeys keys;
    keys.privatePem = QByteArray(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    EVP_PKEY_free(key);
    // The public PEM is whatever chavePublicaEd25519 returns for the private PEM.
    keys.publicPem = chavePublicaEd25519(keys.privatePem);
    return keys;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first, so a test can write to a nested path at once.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write also throws, with the path in the message.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, which cannot be told apart from an empty
    // file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    // Hidden and system files are listed too, and sorting gives tests a fixed order to compare.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace zk::test

/*
 * Keeps named secrets as one JSON object, encrypted with AES-256-GCM under a random 32-byte key
 * read from a separate key file, in a file named after that key's id. Each public call takes the
 * store's mutex and reads the key. It then merges any older single-header file that this key can
 * open with the key's own file. put and remove write the merged map back through a temporary file
 * and a rename. put sets aside an unusable key file and begins a new one; put and remove set aside
 * this key's secrets file when it fails authentication, log why and start afresh, while get raises
 * SecretStoreError.
 */
#include "core/session/encryptedfilesecretstore.h"

#include "core/base/errorsink.h"
#include "core/base/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {
namespace {

// File layout: header | nonce (12) | ciphertext | tag (16); the header is also
// the authenticated additional data, so a changed header fails too. Header:
// "ZKS2" and the id of the key (8 bytes); files written before per-key files
// have the header "ZKS1" alone.
const QByteArray kMagic = QByteArrayLiteral("ZKS2");
const QByteArray kEarlierMagic = QByteArrayLiteral("ZKS1");
// Sizes are in bytes. The current header is 4 + 8 = 12, so the smallest current file, with empty
// text, is 12 + 12 + 16 = 40 bytes; with the four-byte earlier header it is 32.
constexpr int kKeyIdSize = 8;
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// The file holds a few short secrets; anything larger is not ours.
constexpr qint64 kMaxFileSize = 1024 * 1024;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray randomBytes(int n)
{
    QByteArray out(n, '\0');
    // RAND_bytes returns 1 only on success; any other result is refused, so no key or nonce is
    // ever made from the zero-filled buffer.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1)
        throw SecretStoreError("Não foi possível gerar números aleatórios para proteger as credenciais.");
    return out;
}

// Names a key without revealing it: the start of a hash of it.
QByteArray keyId(const QByteArray& key)
{
    // The fixed prefix keeps this hash apart from any other hash of the key. The 8 bytes kept are
    // printed as 16 hex digits in file names.
    return QCryptographicHash::hash(QByteArrayLiteral("credenciais.key id:") + key,
                                    QCryptographicHash::Sha256)
        .left(kKeyIdSize);
}

QByteArray headerFor(const QByteArray& key)
{
    // This is the first 12 bytes of every file written now. It is also fed to GCM as additional
    // data, so a file carrying another key's id fails.
    return kMagic + keyId(key);
}

QByteArray encrypt(const QByteArray& key, const QByteArray& plain)
{
    const QByteArray header = headerFor(key);
    // A fresh random nonce is used on every save, because GCM must never reuse a nonce with the
    // same key.
    const QByteArray nonce = randomBytes(kNonceSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // GCM output is as long as its input, so plain.size() bytes suffice; the 16 extra bytes leave
    // room for the final call.
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(kTagSize, '\0');
    int len = 0;
    int total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    // The order matters. First the cipher is chosen, then the 12-byte nonce length is set, then
    // the key and nonce are given. Next the header goes in as additional data (null output), and
    // last the plain text.
    bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(header.constData()), header.size()) == 1 &&
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) == 1;
    total = len;
    ok = ok &&
         EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) == 1;
    total += len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok)
        throw SecretStoreError("Falha ao cifrar as credenciais.");
    cipher.resize(total);
    // Example: 100 bytes of JSON become 12 header + 12 nonce + 100 + 16 tag = 140 bytes.
    return header + nonce + cipher + tag;
}

// The plain text of a file that starts with header, authenticated with key.
QByteArray decrypt(const QByteArray& key, const QByteArray& file, const QByteArray& header)
{
    const QString altered = QStringLiteral("O arquivo de credenciais foi alterado ou está corrompido.");
    // The smallest valid file is header, nonce and tag around empty text. A current file of
    // another key fails startsWith, because its key id differs.
    if (file.size() < header.size() + kNonceSize + kTagSize || !file.startsWith(header))
        throw SecretStoreError(altered.toStdString());
    const QByteArray nonce = file.mid(header.size(), kNonceSize);
    const QByteArray cipher =
        file.mid(header.size() + kNonceSize, file.size() - header.size() - kNonceSize - kTagSize);
    // The tag is the last 16 bytes; the ciphertext is everything between the nonce and the tag.
    QByteArray tag = file.right(kTagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size() + 16, '\0');
    int len = 0;
    int total = 0;
    bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(header.constData()), header.size()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size()) == 1;
    total = len;
    // The expected tag must be set before the final call, which is where it is compared.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
    // The tag check happens here: nothing decrypted is used unless it passes.
    ok = ok &&
         EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
    if (!ok)
        throw SecretStoreError(altered.toStdString());
    total += len;
    plain.resize(total);
    return plain;
}

// Writes data to path through a private temporary file and a rename, so the
// file is never half-written nor readable by others, even for a moment.
void writePrivateFile(const QString& path, const QByteArray& data, bool exclusive)
{
    const QByteArray target = QFile::encodeName(path);
    // In exclusive mode (creating the key) the target itself is opened with O_EXCL, so two
    // processes cannot both create it. Otherwise a sibling ".tmp" is written and then renamed over
    // the target.
    const QByteArray temp = exclusive ? target : target + ".tmp";
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    // Mode 0600 applies only when open creates the file. The fchmod that follows also narrows a
    // leftover .tmp that O_TRUNC reopened with its old mode.
    const int fd = ::open(temp.constData(), flags, 0600);
    if (fd < 0)
        throw SecretStoreError(
            QStringLiteral("Não foi possível gravar %1: %2").arg(path, errnoText()).toStdString());
    ::fchmod(fd, 0600);
    qint64 written = 0;
    // write may store fewer bytes than asked, so this loops until all are written. EINTR is
    // retried; any other failure, or a zero-byte write, unlinks the partial file.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Captured before close and unlink, which may overwrite errno.
            const QString why = errnoText();
            ::close(fd);
            ::unlink(temp.constData());
            throw SecretStoreError(
                QStringLiteral("Não foi possível gravar %1: %2").arg(path, why).toStdString());
        }
        written += n;
    }
    ::fsync(fd);
    ::close(fd);
    // The fsync above puts the data on disk before the rename makes it the target. rename replaces
    // the old file in one step, so readers see either the old file or the new one.
    if (!exclusive && ::rename(temp.constData(), target.constData()) != 0) {
        const QString why = errnoText();
        ::unlink(temp.constData());
        throw SecretStoreError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, why).toStdString());
    }
}

void ensurePrivateFolder(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!Paths::ensureFolder(folder))
        throw SecretStoreError(
            QStringLiteral("Não foi possível criar a pasta %1.").arg(folder).toStdString());
}

QByteArray readSmallFile(const QString& path, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SecretStoreError(
            QStringLiteral("Não foi possível ler %1: %2").arg(path, f.errorString()).toStdString());
    // The size is checked before reading, so an oversized file is never loaded. For the key the
    // limit is 32: a longer key file fails here, and a shorter one fails readKey's size check.
    if (f.size() > limit)
        throw SecretStoreError(
            QStringLiteral("O arquivo %1 é maior que o esperado.").arg(path).toStdString());
    return f.readAll();
}

QMap<QString, QString> parseSecrets(const QByteArray& plain)
{
    QMap<QString, QString> secrets;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    // A parse error and a top-level value that is not an object both count as an altered file.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw SecretStoreError("O arquivo de credenciais foi alterado ou está corrompido.");
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // Every value must be a string. One value of another type rejects the whole file rather
        // than dropping that entry.
        if (!it.value().isString())
            throw SecretStoreError("O arquivo de credenciais foi alterado ou está corrompido.");
        secrets.insert(it.key(), it.value().toString());
    }
    return secrets;
}

} // namespace

EncryptedFileSecretStore::EncryptedFileSecretStore(QString secretsFile, QString keyFile)
    : secretsFile_(std::move(secretsFile)), keyFile_(std::move(keyFile))
{}

QString EncryptedFileSecretStore::defaultSecretsFile()
{
    return Paths::join(QStringLiteral("credenciais.dat"));
}

QString EncryptedFileSecretStore::defaultKeyFile()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // When Qt reports no writable configuration folder, ~/.config is used.
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/ZelkoriaImpressao/credenciais.key");
}

QString EncryptedFileSecretStore::fileFor(const QByteArray& key) const
{
    // Example: "/data/credenciais.dat" gives "/data/credenciais.<16 hex digits>.dat", and
    // "/data/creds" (no suffix) gives "/data/creds.<16 hex digits>". completeBaseName keeps all
    // but the last suffix.
    const QFileInfo base(secretsFile_);
    const QString suffix = base.suffix().isEmpty() ? QString() : QLatin1Char('.') + base.suffix();
    return base.absolutePath() + QLatin1Char('/') + base.completeBaseName() + QLatin1Char('.') +
           QString::fromLatin1(keyId(key).toHex()) + suffix;
}

QString EncryptedFileSecretStore::currentSecretsFile() const
{
    // A key file that cannot be read or is invalid yields empty, the same as having no key.
    try {
        const QByteArray key = readKeyIfAny();
        return key.isEmpty() ? QString() : fileFor(key);
    } catch (const SecretStoreError&) {
        return {};
    }
}

QByteArray EncryptedFileSecretStore::readKeyIfAny() const
{
    return QFileInfo::exists(keyFile_) ? readKey() : QByteArray();
}

QByteArray EncryptedFileSecretStore::readKey() const
{
    if (!QFileInfo::exists(keyFile_))
        throw SecretStoreError(QStringLiteral("A chave do arquivo de credenciais não foi encontrada (%1).")
                                   .arg(keyFile_)
                                   .toStdString());
    const QByteArray key = readSmallFile(keyFile_, kKeySize);
    if (key.size() != kKeySize)
        throw SecretStoreError(
            QStringLiteral("A chave do arquivo de credenciais é inválida (%1).").arg(keyFile_).toStdString());
    // A key that others could read is tightened rather than refused: the
    // user's own secrets are not at more risk by keeping on using it.
    ::chmod(QFile::encodeName(keyFile_).constData(), 0600);
    return key;
}

QByteArray EncryptedFileSecretStore::readOrCreateKey()
{
    if (QFileInfo::exists(keyFile_)) {
        try {
            return readKey();
        } catch (const SecretStoreError& e) {
            // Whatever it encrypted cannot be read any more (the secrets file
            // was already set aside): keep the bad key aside and begin anew.
            const QString aside = keyFile_ + QStringLiteral(".invalido");
            // QFile::rename does not replace an existing file, so an older set-aside key is
            // removed first. If the rename still fails, the original error is rethrown and no new
            // key is made.
            QFile::remove(aside);
            if (!QFile::rename(keyFile_, aside))
                throw;
            RegistrarExcecao(QString::fromStdString(e.what()), QStringLiteral("SecretStoreError"),
                             QStringLiteral("EncryptedFileSecretStore"));
        }
    }
    // The folder is made, and set to 0700, before the key is written into it.
    ensurePrivateFolder(keyFile_);
    ::chmod(QFile::encodeName(QFileInfo(keyFile_).absolutePath()).constData(), 0700);
    const QByteArray key = randomBytes(kKeySize);
    try {
        writePrivateFile(keyFile_, key, /*exclusive=*/true);
    } catch (const SecretStoreError&) {
        // Another process may have created it first: use that one.
        if (QFileInfo::exists(keyFile_))
            return readKey();
        // Rethrown when the write failed and no key file exists, so another process did not win
        // the race.
        throw;
    }
    return key;
}

QMap<QString, QString> EncryptedFileSecretStore::load(const QByteArray& key) const
{
    const QString file = fileFor(key);
    // No file for this key means no secrets yet, not an error.
    if (!QFileInfo::exists(file))
        return {};
    // The header passed carries this key's id, so the file must have been written with this very
    // key to pass.
    return parseSecrets(decrypt(key, readSmallFile(file, kMaxFileSize), headerFor(key)));
}

QMap<QString, QString> EncryptedFileSecretStore::loadOrStartOver(const QByteArray& key)
{
    try {
        return load(key);
    } catch (const SecretStoreError& e) {
        // The key's own file does not authenticate with it: altered.
        const QString file = fileFor(key);
        const QString aside = file + QStringLiteral(".invalido");
        // The older set-aside copy is removed first, because rename will not overwrite it.
        QFile::remove(aside);
        QFile::rename(file, aside);
        RegistrarExcecao(
            QString::fromStdString(e.what()) +
                QStringLiteral(" O arquivo foi guardado como %1 e um novo foi iniciado.").arg(aside),
            QStringLiteral("SecretStoreError"), QStringLiteral("EncryptedFileSecretStore"));
        // An empty map lets put and remove write a fresh file in place of the one moved aside.
        return {};
    }
}

std::optional<QMap<QString, QString>> EncryptedFileSecretStore::loadEarlierFile(const QByteArray& key) const
{
    if (!QFileInfo::exists(secretsFile_))
        return std::nullopt;
    try {
        // Read with the four-byte earlier header, which carries no key id, so a file of another
        // key is told apart only by failing its tag.
        return parseSecrets(decrypt(key, readSmallFile(secretsFile_, kMaxFileSize), kEarlierMagic));
    } catch (const SecretStoreError&) {
        return std::nullopt; // another key's, or damaged: nothing this key can judge
    }
}

void EncryptedFileSecretStore::save(const QByteArray& key, const QMap<QString, QString>& secrets)
{
    QJsonObject obj;
    for (auto it = secrets.begin(); it != secrets.end(); ++it)
        obj.insert(it.key(), it.value());
    const QString file = fileFor(key);
    ensurePrivateFolder(file);
    writePrivateFile(file, encrypt(key, QJsonDocument(obj).toJson(QJsonDocument::Compact)), false);
}

std::optional<QString> EncryptedFileSecretStore::get(const QString& key)
{
    QMutexLocker lock(&mutex_);
    const QByteArray secretKey = readKeyIfAny();
    if (secretKey.isEmpty())
        return std::nullopt;
    // Unlike put and remove, get does not set aside an altered file of this key: load's error
    // propagates to the caller.
    const auto secrets = load(secretKey);
    if (const auto it = secrets.constFind(key); it != secrets.constEnd())
        return *it;
    // Secrets still in the earlier shared file are found until the next put or remove folds them
    // in. The key's own file wins when both hold the name.
    if (const auto earlier = loadEarlierFile(secretKey)) {
        if (const auto it = earlier->constFind(key); it != earlier->constEnd())
            return *it;
    }
    return std::nullopt;
}

void EncryptedFileSecretStore::put(const QString& key, const QString& secret)
{
    QMutexLocker lock(&mutex_);
    const QByteArray secretKey = readOrCreateKey();
    const auto earlier = loadEarlierFile(secretKey);
    // Earlier secrets go in first and the key's own file is inserted over them, so for a name in
    // both the per-key value wins. The new secret then overwrites either.
    QMap<QString, QString> secrets = earlier.value_or(QMap<QString, QString>());
    secrets.insert(loadOrStartOver(secretKey));
    secrets.insert(key, secret);
    save(secretKey, secrets);
    // The earlier file is removed only after save succeeded, so its secrets are never lost in
    // between.
    if (earlier)
        QFile::remove(secretsFile_); // folded into the key's own file
}

void EncryptedFileSecretStore::remove(const QString& key)
{
    QMutexLocker lock(&mutex_);
    // Without a key there can be no readable file, so there is nothing to remove; unlike put, no
    // key is created here.
    const QByteArray secretKey = readKeyIfAny();
    if (secretKey.isEmpty())
        return;
    const auto earlier = loadEarlierFile(secretKey);
    // Nothing is stored for this key, so there is no file to rewrite.
    if (!earlier && !QFileInfo::exists(fileFor(secretKey)))
        return;
    QMap<QString, QString> secrets = earlier.value_or(QMap<QString, QString>());
    secrets.insert(loadOrStartOver(secretKey));
    // Writing is skipped when the name was absent, nothing needs folding in and the key's file
    // still exists. If loadOrStartOver has just moved that file aside, save runs to begin a new
    // one.
    if (secrets.remove(key) == 0 && !earlier && QFileInfo::exists(fileFor(secretKey)))
        return;
    save(secretKey, secrets);
    if (earlier)
        QFile::remove(secretsFile_);
}

} // namespace zk

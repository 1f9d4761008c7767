#include "core/session/encryptedfilesecretstore.h"

#include "core/base/errorsink.h"
#include "core/base/paths.h"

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

// File layout: magic (4) | nonce (12) | ciphertext | tag (16). The magic is
// also the authenticated additional data, so a changed header fails too.
const QByteArray kMagic = QByteArrayLiteral("ZKS1");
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
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1)
        throw SecretStoreError("Não foi possível gerar números aleatórios para proteger as credenciais.");
    return out;
}

QByteArray encrypt(const QByteArray& key, const QByteArray& plain)
{
    const QByteArray nonce = randomBytes(kNonceSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(kTagSize, '\0');
    int len = 0;
    int total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(kMagic.constData()), kMagic.size()) == 1 &&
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
    return kMagic + nonce + cipher + tag;
}

QByteArray decrypt(const QByteArray& key, const QByteArray& file)
{
    const QString altered = QStringLiteral("O arquivo de credenciais foi alterado ou está corrompido.");
    if (file.size() < kMagic.size() + kNonceSize + kTagSize || !file.startsWith(kMagic))
        throw SecretStoreError(altered.toStdString());
    const QByteArray nonce = file.mid(kMagic.size(), kNonceSize);
    const QByteArray cipher =
        file.mid(kMagic.size() + kNonceSize, file.size() - kMagic.size() - kNonceSize - kTagSize);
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
                          reinterpret_cast<const unsigned char*>(kMagic.constData()), kMagic.size()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size()) == 1;
    total = len;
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
    const QByteArray temp = exclusive ? target : target + ".tmp";
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(temp.constData(), flags, 0600);
    if (fd < 0)
        throw SecretStoreError(
            QStringLiteral("Não foi possível gravar %1: %2").arg(path, errnoText()).toStdString());
    ::fchmod(fd, 0600);
    qint64 written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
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
    if (!exclusive && ::rename(temp.constData(), target.constData()) != 0) {
        const QString why = errnoText();
        ::unlink(temp.constData());
        throw SecretStoreError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, why).toStdString());
    }
}

void ensurePrivateFolder(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw SecretStoreError(
            QStringLiteral("Não foi possível criar a pasta %1.").arg(folder).toStdString());
}

QByteArray readSmallFile(const QString& path, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SecretStoreError(
            QStringLiteral("Não foi possível ler %1: %2").arg(path, f.errorString()).toStdString());
    if (f.size() > limit)
        throw SecretStoreError(
            QStringLiteral("O arquivo %1 é maior que o esperado.").arg(path).toStdString());
    return f.readAll();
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
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/ZelkoriaImpressao/credenciais.key");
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
            QFile::remove(aside);
            if (!QFile::rename(keyFile_, aside))
                throw;
            RegistrarExcecao(QString::fromStdString(e.what()), QStringLiteral("SecretStoreError"),
                             QStringLiteral("EncryptedFileSecretStore"));
        }
    }
    ensurePrivateFolder(keyFile_);
    ::chmod(QFile::encodeName(QFileInfo(keyFile_).absolutePath()).constData(), 0700);
    const QByteArray key = randomBytes(kKeySize);
    try {
        writePrivateFile(keyFile_, key, /*exclusive=*/true);
    } catch (const SecretStoreError&) {
        // Another process may have created it first: use that one.
        if (QFileInfo::exists(keyFile_))
            return readKey();
        throw;
    }
    return key;
}

QMap<QString, QString> EncryptedFileSecretStore::load() const
{
    QMap<QString, QString> secrets;
    if (!QFileInfo::exists(secretsFile_))
        return secrets;
    const QByteArray file = readSmallFile(secretsFile_, kMaxFileSize);
    const QByteArray plain = decrypt(readKey(), file);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(plain, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw SecretStoreError("O arquivo de credenciais foi alterado ou está corrompido.");
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!it.value().isString())
            throw SecretStoreError("O arquivo de credenciais foi alterado ou está corrompido.");
        secrets.insert(it.key(), it.value().toString());
    }
    return secrets;
}

QMap<QString, QString> EncryptedFileSecretStore::loadOrStartOver()
{
    try {
        return load();
    } catch (const SecretStoreError& e) {
        const QString aside = secretsFile_ + QStringLiteral(".invalido");
        QFile::remove(aside);
        QFile::rename(secretsFile_, aside);
        RegistrarExcecao(
            QString::fromStdString(e.what()) +
                QStringLiteral(" O arquivo foi guardado como %1 e um novo foi iniciado.").arg(aside),
            QStringLiteral("SecretStoreError"), QStringLiteral("EncryptedFileSecretStore"));
        return {};
    }
}

void EncryptedFileSecretStore::save(const QMap<QString, QString>& secrets)
{
    QJsonObject obj;
    for (auto it = secrets.begin(); it != secrets.end(); ++it)
        obj.insert(it.key(), it.value());
    const QByteArray key = readOrCreateKey();
    ensurePrivateFolder(secretsFile_);
    writePrivateFile(secretsFile_, encrypt(key, QJsonDocument(obj).toJson(QJsonDocument::Compact)), false);
}

std::optional<QString> EncryptedFileSecretStore::get(const QString& key)
{
    QMutexLocker lock(&mutex_);
    const auto secrets = load();
    const auto it = secrets.constFind(key);
    if (it == secrets.constEnd())
        return std::nullopt;
    return *it;
}

void EncryptedFileSecretStore::put(const QString& key, const QString& secret)
{
    QMutexLocker lock(&mutex_);
    auto secrets = loadOrStartOver();
    secrets.insert(key, secret);
    save(secrets);
}

void EncryptedFileSecretStore::remove(const QString& key)
{
    QMutexLocker lock(&mutex_);
    if (!QFileInfo::exists(secretsFile_))
        return;
    auto secrets = loadOrStartOver();
    if (secrets.remove(key) == 0 && QFileInfo::exists(secretsFile_))
        return;
    save(secrets);
}

} // namespace zk

/*
 * Keeps one login answer on disk per user and environment, with the password replaced by a
 * PBKDF2-SHA256 digest and the token moved to the secret store under a key built from the file's
 * absolute path. write strips the token and service passwords before saving. read checks the
 * password against the digest, fetches the token and rebuilds the answer with the token and a
 * base64 password put back; remove deletes both parts. Successful checks are remembered
 * process-wide so repeated reads skip the derivation.
 */
#include "sync/logincache.h"

#include "core/base/base64.h"
#include "core/base/paths.h"
#include "core/base/textfile.h"
#include "core/session/secretstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <set>
#include <stdexcept>

namespace zk::sync::logincache {
namespace {

constexpr int kIterations = 100000;
constexpr const char* kScheme = "pbkdf2-sha256";

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    // 32 bytes, the SHA-256 size that passwordMatches requires of the stored hash.
    QByteArray out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

// Drops every "usu_senha" pair, at any depth.
void dropServicePasswords(Json& value)
{
    if (value.is_object()) {
        value.erase("usu_senha");
        for (auto& [k, v] : value.items())
            dropServicePasswords(v);
    } else if (value.is_array()) {
        for (auto& v : value)
            dropServicePasswords(v);
    }
}

} // namespace

QString filePath(const QString& email, const QString& ambiente)
{
    const QString root = ObterCaminhoSistema();
    // Only "S" selects S_login.json; every other environment, empty included, uses P_login.json.
    const QString name =
        ambiente == QLatin1String("S") ? QStringLiteral("S_login.json") : QStringLiteral("P_login.json");
    QString folder = Paths::safeChildPath(QDir::cleanPath(root), email);
    // When the email is blank or safeChildPath returns empty, the folder becomes login- followed
    // by the 64 hex characters of the email's SHA-256.
    if (email.trimmed().isEmpty() || folder.isEmpty()) {
        const QByteArray digest =
            QCryptographicHash::hash(email.toUtf8(), QCryptographicHash::Sha256).toHex();
        folder = QDir::cleanPath(root) + QStringLiteral("/login-") + QString::fromLatin1(digest);
    }
    return folder + QLatin1Char('/') + name;
}

QString tokenKey(const QString& path)
{
    // Uses the absolute path, so relative and absolute spellings of one file share a token.
    return QStringLiteral("token-login:") + QFileInfo(path).absoluteFilePath();
}

QString digestPassword(const QString& password)
{
    // A fresh random salt on each call, so two writes of one password store different digests.
    QByteArray salt(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes for the password digest");
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, kIterations);
    // Gives scheme$iterations$salt$hash, for example pbkdf2-sha256$100000$ followed by 24 base64
    // characters, a $, and 44 more.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

namespace {

// Pairs of digest and password verified once in this process, kept as a hash
// of both. The derivation is slow on purpose, for whoever copies the file;
// the timer's synchronization reads the cache on every tick and would spend
// its whole time on it.
struct VerifiedPairs
{
    static constexpr size_t kMax = 16;
    QMutex mutex;
    std::set<QByteArray> pairs;
};

VerifiedPairs& verifiedPairs()
{
    static VerifiedPairs v;
    return v;
}

QByteArray pairKey(const QString& digest, const QString& password)
{
    // The NUL separator keeps digest "a" with password "bc" apart from digest "ab" with password
    // "c".
    return QCryptographicHash::hash(digest.toUtf8() + '\0' + password.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

bool passwordMatches(const QString& digest, const QString& password)
{
    const QByteArray key = pairKey(digest, password);
    {
        QMutexLocker lock(&verifiedPairs().mutex);
        if (verifiedPairs().pairs.count(key))
            return true;
    }
    const QStringList parts = digest.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(kScheme))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Iterations read from the file must lie in 1..10,000,000, which bounds how long one check can
    // take.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || expected.size() != 32)
        return false;
    const QByteArray actual = pbkdf2(password.toUtf8(), salt, iterations);
    // Constant-time comparison of the 32 bytes.
    if (CRYPTO_memcmp(actual.constData(), expected.constData(), 32) != 0)
        return false;
    QMutexLocker lock(&verifiedPairs().mutex);
    // At 16 remembered pairs the whole set is emptied, so earlier pairs are derived again on their
    // next check.
    if (verifiedPairs().pairs.size() >= VerifiedPairs::kMax)
        verifiedPairs().pairs.clear();
    verifiedPairs().pairs.insert(key);
    return true;
}

void write(const QString& path, const Json& answer, const QString& password, ISecretStore& secrets)
{
    Json stored = answer;
    const QString token = ObterValorJsonTexto(answer, "token");
    // The token goes only to the secret store, every usu_senha is dropped and senha becomes the
    // digest of password.
    stored.erase("token");
    dropServicePasswords(stored);
    stored.erase("senha");
    stored["senha"] = digestPassword(password).toStdString();

    const QFileInfo info(path);
    Paths::ensureFolder(info.absolutePath());
    // The file is written before the token is stored, so a failed file write stores no token.
    GravarArquivoPrivado(path, JsonParaBytesAscii(stored));
    secrets.put(tokenKey(path), token);
}

std::optional<Json> readRaw(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Anything that is not a JSON object counts as no cache.
    auto parsed = tryParseJson(file.readAll());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

std::optional<Json> read(const QString& path, const QString& password, ISecretStore& secrets)
{
    auto cached = readRaw(path);
    if (!cached)
        return std::nullopt;
    if (!passwordMatches(ObterValorJsonTexto(*cached, "senha"), password))
        return std::nullopt;
    std::optional<QString> token;
    try {
        token = secrets.get(tokenKey(path));
    } catch (const std::exception&) {
        return std::nullopt; // no stored token to reuse: a fresh login follows
    }
    if (!token || token->isEmpty())
        return std::nullopt;
    Json answer = *cached;
    answer.erase("senha");
    // the token where the service sends it, after the status pairs
    Json restored = Json::object();
    for (auto& [k, v] : answer.items()) {
        restored[k] = v;
        if (k == "mensagem")
            restored["token"] = token->toStdString();
    }
    // Without a mensagem key the token is added after the other pairs.
    if (!restored.contains("token"))
        restored["token"] = token->toStdString();
    // senha comes back as base64 of the given password, as Autenticar puts it in a fresh answer.
    restored["senha"] = zk::TextoParaBase64(password).toStdString();
    return restored;
}

void remove(const QString& path, ISecretStore& secrets)
{
    // The file goes first, and its removal is not undone if forgetting the token then fails.
    QFile::remove(path);
    try {
        secrets.remove(tokenKey(path));
    } catch (const std::exception&) {
        // a store that cannot forget leaves a token that nothing points to
    }
}

} // namespace zk::sync::logincache

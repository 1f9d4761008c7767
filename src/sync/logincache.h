#pragma once
// The login cache file: the last successful login answer of a user, so that
// a token still valid is reused without asking the service.
//
// It keeps the answer's layout but never a secret in the clear: the bearer
// token goes to the credential store, "senha" holds a salted PBKDF2 digest of
// the password (enough to tell whether the same password is given again), and
// the service's password hashes ("usu_senha") are left out. The folder is
// named after the e-mail when that is a plain file name, otherwise after a
// digest of it, so that no e-mail can lead outside the program folder.
#include "core/base/json.h"

#include <QString>
#include <optional>

namespace zk {
class ISecretStore;
}

namespace zk::sync {

namespace logincache {

// "<program folder>/<e-mail>/P_login.json" ("S_login.json" for "S").
QString filePath(const QString& email, const QString& ambiente);

// The credential-store key under which the cached token of that file lives.
QString tokenKey(const QString& filePath);

// Writes answer to path (folder created, owner-only permissions) with the
// password's digest as "senha" at the end, and stores its token. Throws
// std::runtime_error when the file cannot be written.
void write(const QString& path, const Json& answer, const QString& password, ISecretStore& secrets);

// The cached answer with its token put back and "senha" as the Base64 of
// password, when the file parses, password matches its digest and the token
// is still in the store; nothing otherwise.
std::optional<Json> read(const QString& path, const QString& password, ISecretStore& secrets);

// Parses the file as it is (for the device ids); nothing when missing or not JSON.
std::optional<Json> readRaw(const QString& path);

// Deletes the file and its stored token.
void remove(const QString& path, ISecretStore& secrets);

// A salted digest of a password, and its check.
QString digestPassword(const QString& password);
bool passwordMatches(const QString& digest, const QString& password);

} // namespace logincache
} // namespace zk::sync

#pragma once
// Where passwords and tokens live: never in the database, a log or the error
// table. A secret is stored under a key such as "senha:<user id>".
#include <QString>
#include <optional>
#include <stdexcept>

namespace zk {

// A store that exists but cannot do what was asked (unreadable or altered
// file, refused access). The message is meant for the error log.
class SecretStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The store did not answer at all (no credential service on this machine, or
// it did not answer in time). A fallback store may take over.
class SecretStoreUnavailable : public SecretStoreError
{
public:
    using SecretStoreError::SecretStoreError;
};

class ISecretStore
{
public:
    virtual ~ISecretStore() = default;

    // The secret under key, or nothing when none is stored.
    virtual std::optional<QString> get(const QString& key) = 0;
    // Stores (or replaces) the secret under key.
    virtual void put(const QString& key, const QString& secret) = 0;
    // Forgets the secret under key; no error when there is none.
    virtual void remove(const QString& key) = 0;
};

// Keys of the signed-in users' credentials.
QString chaveSenhaUsuario(const QString& usuarioIdpk);
QString chaveTokenUsuario(const QString& usuarioIdpk);

} // namespace zk

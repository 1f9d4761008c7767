#pragma once
// Secrets in an AES-256-GCM encrypted file, for machines where no credential
// service answers. The random 256-bit key lives in a separate file readable
// only by the user, outside the data folder, so that a copy of the data
// folder alone does not reveal the passwords.
#include "core/session/secretstore.h"

#include <QMap>
#include <QMutex>

namespace zk {

class EncryptedFileSecretStore : public ISecretStore
{
public:
    // secretsFile: the encrypted file (normally in the data root); keyFile:
    // the key (normally in the user's configuration folder). Both are created
    // on the first put, with mode 0600 (folders 0700).
    EncryptedFileSecretStore(QString secretsFile, QString keyFile);

    // "<data root>credenciais.dat" and
    // "<XDG config>/ZelkoriaImpressao/credenciais.key".
    static QString defaultSecretsFile();
    static QString defaultKeyFile();

    // A file that cannot be decrypted (altered, truncated, wrong key) raises
    // SecretStoreError; its contents are never returned.
    std::optional<QString> get(const QString& key) override;
    // An unreadable file is moved aside (".invalido") and a new one begun, so
    // that the user can sign in again; the failure goes to the error log.
    void put(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

    QString secretsFile() const { return secretsFile_; }
    QString keyFile() const { return keyFile_; }

private:
    QMap<QString, QString> load() const;
    QMap<QString, QString> loadOrStartOver();
    void save(const QMap<QString, QString>& secrets);
    QByteArray readKey() const;
    QByteArray readOrCreateKey();

    QString secretsFile_;
    QString keyFile_;
    QMutex mutex_;
};

} // namespace zk

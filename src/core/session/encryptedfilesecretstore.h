#pragma once
// Secrets in an AES-256-GCM encrypted file, for machines where no credential
// service answers. The random 256-bit key lives in a separate file readable
// only by the user, outside the data folder, so that a copy of the data
// folder alone does not reveal the passwords.
//
// Several configuration folders may share one data folder (two users of the
// machine, a changed XDG_CONFIG_HOME): each key keeps its secrets in a file of
// its own beside the secrets file given, named after the key's id
// ("credenciais.<16 hex digits>.dat"), so no one's save touches another's
// file. A file is judged only with the key it was made for: one whose key is
// missing, or that another key made, is left alone; only a file of this key
// that fails its authentication counts as altered and is set aside.
#include "core/session/secretstore.h"

#include <QMap>
#include <QMutex>
#include <optional>

namespace zk {

class EncryptedFileSecretStore : public ISecretStore
{
public:
    // secretsFile: where the encrypted files live and how they are named
    // (normally "credenciais.dat" in the data root; a file of that very name,
    // written before files were named per key, is still read with the key
    // that made it and folded into the key's own file on the next save);
    // keyFile: the key (normally in the user's configuration folder). Both
    // are created on the first put, with mode 0600 (folders 0700).
    EncryptedFileSecretStore(QString secretsFile, QString keyFile);

    // "<data root>credenciais.dat" and
    // "<XDG config>/ZelkoriaImpressao/credenciais.key".
    static QString defaultSecretsFile();
    static QString defaultKeyFile();

    // Nothing without a key. This key's file, altered or truncated, raises
    // SecretStoreError; its contents are never returned.
    std::optional<QString> get(const QString& key) override;
    // This key's file, altered or truncated, is moved aside (".invalido") and
    // a new one begun, so that the user can sign in again; the failure goes
    // to the error log. A missing key is made anew.
    void put(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

    QString secretsFile() const { return secretsFile_; }
    QString keyFile() const { return keyFile_; }
    // The file of the current key; empty while there is no usable key.
    QString currentSecretsFile() const;

private:
    QString fileFor(const QByteArray& key) const;
    QMap<QString, QString> load(const QByteArray& key) const;
    QMap<QString, QString> loadOrStartOver(const QByteArray& key);
    // The secrets of the file written before per-key files, when this key
    // made it; nothing otherwise (it is then another key's, and left alone).
    std::optional<QMap<QString, QString>> loadEarlierFile(const QByteArray& key) const;
    void save(const QByteArray& key, const QMap<QString, QString>& secrets);
    // The key when its file exists (empty when it does not); throws for a
    // key file that cannot be used.
    QByteArray readKeyIfAny() const;
    QByteArray readKey() const;
    QByteArray readOrCreateKey();

    QString secretsFile_;
    QString keyFile_;
    QMutex mutex_;
};

} // namespace zk

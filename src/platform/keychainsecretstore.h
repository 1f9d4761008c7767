#pragma once
// Secrets in the operating system's credential service (Secret Service or
// KWallet on Linux) through QtKeychain. Every call waits a bounded time: a
// service that does not answer in time, or that is not there at all, raises
// SecretStoreUnavailable so that the encrypted-file fallback takes over.
#include "core/session/secretstore.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QThread;

namespace QKeychain {
class Job;
}

namespace zk {

class KeychainSecretStore : public ISecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("ZelkoriaImpressao"),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~KeychainSecretStore() override;

    KeychainSecretStore(const KeychainSecretStore&) = delete;
    KeychainSecretStore& operator=(const KeychainSecretStore&) = delete;

    std::optional<QString> get(const QString& key) override;
    void put(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

    struct Outcome;

private:
    Outcome run(const std::function<QKeychain::Job*()>& makeJob);

    QString service_;
    std::chrono::milliseconds timeout_;
    // The jobs run on a thread of their own with an event loop, so callers
    // on any thread (with or without an event loop) can wait for them.
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr; // lives in thread_, deleted when it finishes
    std::atomic<bool> stuck_{false};
};

// The store the program uses: the system's credential service, with the
// encrypted file (default locations) when the service does not answer.
// Where the hand-over is noted: the program notes it once per device
// ("credenciais.aviso" beside the encrypted file, in the data root); the
// support tools note nothing, since their standard error is a contract read
// line by line, and leave the note for the program.
enum class NotaFallback
{
    UmaVezPorDispositivo,
    Nenhuma,
};
std::unique_ptr<ISecretStore> createSystemSecretStore(NotaFallback nota = NotaFallback::UmaVezPorDispositivo);

} // namespace zk

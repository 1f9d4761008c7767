#pragma once
// A credential service with a fallback: secrets go to the primary store (the
// operating system's credential service) while it answers, and to the
// fallback (the encrypted file) once it has not answered. After the first
// time it fails to answer, the primary is not asked again in this run, so no
// later call waits for it.
#include "core/session/secretstore.h"

#include <atomic>
#include <memory>

namespace zk {

class FallbackSecretStore : public ISecretStore
{
public:
    FallbackSecretStore(std::unique_ptr<ISecretStore> primary, std::unique_ptr<ISecretStore> fallback);

    // A secret missing from the primary is looked up in the fallback too (it
    // may have been stored there in a run where the primary did not answer).
    std::optional<QString> get(const QString& key) override;
    // Stored in the primary, and any older copy in the fallback is removed;
    // in the fallback when the primary does not answer.
    void put(const QString& key, const QString& secret) override;
    // Removed from both.
    void remove(const QString& key) override;

    // False once the primary failed to answer.
    bool primaryAvailable() const { return primaryUp_.load(); }

private:
    std::unique_ptr<ISecretStore> primary_;
    std::unique_ptr<ISecretStore> fallback_;
    std::atomic<bool> primaryUp_{true};
};

} // namespace zk

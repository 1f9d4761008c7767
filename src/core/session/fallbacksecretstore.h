#pragma once
// A credential service with a fallback: secrets go to the primary store (the
// operating system's credential service) while it answers, and to the
// fallback (the encrypted file) once it has not answered. After the first
// time it fails to answer, the primary is not asked again in this run, so no
// later call waits for it.
//
// A primary that does not answer is a limit of the machine (no credential
// service on a shop's small PC), not a failure: the fallback is there for it.
// The hand-over is told once per store through its note (the program's note
// is said once per device, see core/session/onetimenote.h), never written to
// the error log. Real failures of either store (refused, unreadable) still
// go to the error log.
#include "core/session/secretstore.h"

#include <atomic>
#include <functional>
#include <memory>

namespace zk {

class FallbackSecretStore : public ISecretStore
{
public:
    // What the hand-over says, with the primary's reason; a Qt log line when
    // empty.
    using Note = std::function<void(const QString& text)>;

    FallbackSecretStore(std::unique_ptr<ISecretStore> primary, std::unique_ptr<ISecretStore> fallback,
                        Note note = {});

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
    // The primary did not answer: it is not asked again, and the hand-over
    // is told (once, whichever thread saw it first).
    void handOver(const SecretStoreUnavailable& e);

    std::unique_ptr<ISecretStore> primary_;
    std::unique_ptr<ISecretStore> fallback_;
    Note note_;
    std::atomic<bool> primaryUp_{true};
    std::atomic<bool> told_{false};
};

// The text of the hand-over note, with the primary's reason.
QString textoFallbackCredenciais(const QString& motivo);

// The note of the program's store: said once per device, remembered by
// markerFile (normally "credenciais.aviso" in the data root).
FallbackSecretStore::Note notaUmaVezPorDispositivo(const QString& markerFile);

} // namespace zk

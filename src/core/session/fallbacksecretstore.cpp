/*
 * Pairs a primary secret store with a fallback store. Calls go to the primary until it throws
 * SecretStoreUnavailable; from then on this object sends every call to the fallback alone, and the
 * user is told once why. Other errors from the primary propagate. A lookup the primary answers
 * with nothing still tries the fallback, and a successful primary put deletes the fallback's copy,
 * so a secret saved during an outage does not linger beside a newer one.
 */
#include "core/session/fallbacksecretstore.h"

#include "core/base/errorsink.h"
#include "core/session/onetimenote.h"

#include <QDebug>

namespace zk {

QString textoFallbackCredenciais(const QString& motivo)
{
    // The reason may come from the credential service itself ("Unknown error").
    const QString frase = motivo.trimmed();
    const bool fechada = frase.endsWith(QLatin1Char('.')) || frase.endsWith(QLatin1Char('!'));
    // Examples: "Unknown error" becomes "Unknown error. As credenciais…", "Falhou." gets only a
    // space, and an empty or blank reason leaves the fixed sentence alone.
    const QString inicio =
        frase.isEmpty() ? QString() : frase + (fechada ? QStringLiteral(" ") : QStringLiteral(". "));
    return inicio + QStringLiteral("As credenciais serão guardadas no arquivo cifrado.");
}

FallbackSecretStore::Note notaUmaVezPorDispositivo(const QString& markerFile)
{
    // The OneTimeNote is built once and kept inside the returned function, so every call shares
    // the same marker file.
    return [note = OneTimeNote(markerFile)](const QString& text) {
        note.say(text);
    };
}

FallbackSecretStore::FallbackSecretStore(std::unique_ptr<ISecretStore> primary,
                                         std::unique_ptr<ISecretStore> fallback, Note note)
    : primary_(std::move(primary)), fallback_(std::move(fallback)), note_(std::move(note))
{}

void FallbackSecretStore::handOver(const SecretStoreUnavailable& e)
{
    // Cleared before the note is said, so concurrent and later calls skip the primary at once.
    primaryUp_.store(false);
    // exchange returns the previous value, so only the first of several hand-overs tells the user.
    if (told_.exchange(true))
        return;
    const QString text = textoFallbackCredenciais(QString::fromUtf8(e.what()));
    try {
        if (note_)
            note_(text);
        else
            qInfo().noquote() << text;
    } catch (...) {
        // A note that cannot be said must not cost the user the secret.
    }
}

std::optional<QString> FallbackSecretStore::get(const QString& key)
{
    if (primaryUp_.load()) {
        try {
            // When the primary has no such secret, the lookup falls through to the fallback, which
            // may hold one saved while the primary was down.
            if (auto value = primary_->get(key))
                return value;
        } catch (const SecretStoreUnavailable& e) {
            handOver(e);
        }
    }
    return fallback_->get(key);
}

void FallbackSecretStore::put(const QString& key, const QString& secret)
{
    if (primaryUp_.load()) {
        try {
            primary_->put(key, secret);
            try {
                // Removes any copy left in the file from an outage. A failure here is only logged,
                // since the secret is already saved in the primary.
                fallback_->remove(key);
            } catch (const SecretStoreError& e) {
                RegistrarExcecao(QString::fromStdString(e.what()), QStringLiteral("SecretStoreError"),
                                 QStringLiteral("FallbackSecretStore"));
            }
            return;
        } catch (const SecretStoreUnavailable& e) {
            handOver(e);
        }
    }
    fallback_->put(key, secret);
}

void FallbackSecretStore::remove(const QString& key)
{
    if (primaryUp_.load()) {
        try {
            primary_->remove(key);
        } catch (const SecretStoreUnavailable& e) {
            handOver(e);
        }
    }
    // Always removed from the fallback too, whether or not the primary is up or held the secret.
    fallback_->remove(key);
}

} // namespace zk

#include "core/session/fallbacksecretstore.h"

#include "core/base/errorsink.h"

namespace zk {
namespace {

void logUnavailable(const SecretStoreUnavailable& e)
{
    RegistrarExcecao(QString::fromStdString(e.what()) +
                         QStringLiteral(" As credenciais serão guardadas no arquivo cifrado."),
                     QStringLiteral("SecretStoreUnavailable"), QStringLiteral("FallbackSecretStore"));
}

} // namespace

FallbackSecretStore::FallbackSecretStore(std::unique_ptr<ISecretStore> primary,
                                         std::unique_ptr<ISecretStore> fallback)
    : primary_(std::move(primary)), fallback_(std::move(fallback))
{}

std::optional<QString> FallbackSecretStore::get(const QString& key)
{
    if (primaryUp_.load()) {
        try {
            if (auto value = primary_->get(key))
                return value;
        } catch (const SecretStoreUnavailable& e) {
            primaryUp_.store(false);
            logUnavailable(e);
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
                fallback_->remove(key);
            } catch (const SecretStoreError& e) {
                RegistrarExcecao(QString::fromStdString(e.what()), QStringLiteral("SecretStoreError"),
                                 QStringLiteral("FallbackSecretStore"));
            }
            return;
        } catch (const SecretStoreUnavailable& e) {
            primaryUp_.store(false);
            logUnavailable(e);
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
            primaryUp_.store(false);
            logUnavailable(e);
        }
    }
    fallback_->remove(key);
}

} // namespace zk

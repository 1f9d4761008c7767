/*
 * Keeps secrets in a QHash behind one mutex, so any thread may call it; put overwrites a key's
 * secret and removing a missing key does nothing.
 */
#include "core/session/memorysecretstore.h"

#include <QMutexLocker>

namespace zk {

std::optional<QString> MemorySecretStore::get(const QString& key)
{
    QMutexLocker lock(&mutex_);
    const auto it = secrets_.constFind(key);
    if (it == secrets_.constEnd())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::put(const QString& key, const QString& secret)
{
    QMutexLocker lock(&mutex_);
    secrets_.insert(key, secret);
}

void MemorySecretStore::remove(const QString& key)
{
    QMutexLocker lock(&mutex_);
    secrets_.remove(key);
}

} // namespace zk

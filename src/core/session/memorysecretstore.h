#pragma once
// Secrets kept only in memory: for tests, and as the last resort when no
// other store can be used (the user then signs in again after a restart).
#include "core/session/secretstore.h"

#include <QHash>
#include <QMutex>

namespace zk {

class MemorySecretStore : public ISecretStore
{
public:
    std::optional<QString> get(const QString& key) override;
    void put(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

private:
    QMutex mutex_;
    QHash<QString, QString> secrets_;
};

} // namespace zk

#pragma once
// What the self-update tests share: a recorder of the error log, an Ed25519
// key pair made for the test, and small file helpers.
#include "core/base/errorsink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

namespace zk::test {

struct LoggedError
{
    QString message;
    QString label;
};

// Installs itself as the error sink while it lives.
class ErrorRecorder
{
public:
    ErrorRecorder();
    ~ErrorRecorder();
    std::vector<LoggedError> all() const;
    // The labels in the order logged.
    QStringList labels() const;
    int count(const QString& label) const;

private:
    mutable std::mutex mutex_;
    std::vector<LoggedError> errors_;
};

struct TestKeys
{
    QByteArray privatePem;
    QByteArray publicPem;
};
// A fresh Ed25519 key pair.
TestKeys makeTestKeys();

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// File names in a folder, sorted.
QStringList filesIn(const QString& folder);

} // namespace zk::test

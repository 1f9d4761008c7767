#pragma once
// What the self-update tests share: a recorder of the error log, an Ed25519
// key pair made for the test, and small file helpers.
#include "core/base/errorsink.h"
#include "support/file_contents.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <ostream>
#include <vector>

// Readable failure output for Qt text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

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
// File names in a folder, sorted.
QStringList filesIn(const QString& folder);

} // namespace zk::test

#include "fake_cloud.h"
#include "update/atualizacao.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace zk::test {

struct ZipEntry
{
    std::string name;
    std::string bytes;
    unsigned mode = 0; // Unix mode with its file type (S_IFLNK | 0777...); 0: none recorded
};
// A zip file built with libzip.
void makeZip(const QString& path, const std::vector<ZipEntry>& entries);
QByteArray sha256Hex(const QByteArray& bytes);

// A program folder with a program of version 1.0.0.1 (1001), and the fake
// service serving an update store under "/files".
class UpdateStore : public ::testing::Test
{
protected:
    void SetUp() override;
    QString program() const { return folder() + QStringLiteral("/ZelkoriaImpressao"); }
    QString folder() const { return dir.path() + QStringLiteral("/app"); }
    // Publishes version text and a package; signs with keys unless told otherwise.
    void publish(const std::string& version, const QByteArray& package, bool sign = true,
                 std::optional<QByteArray> hash = std::nullopt, bool withPackage = true);
    // The package holding the program of version 1.0.0.2.
    QByteArray packageV2() const;
    update::OpcoesAtualizacao options();
    // Runs a program and returns what it printed, trimmed.
    static QString run(const QString& path);

    QTemporaryDir dir;
    fake::FakeCloud cloud;
    TestKeys keys;
    std::function<void()> onPanel;
    int panelShown = 0;
};

} // namespace zk::test

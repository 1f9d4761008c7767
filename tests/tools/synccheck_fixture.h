#pragma once
// synccheck as a child process: a fresh data root, the fake service on a
// loopback port with one user of two companies (ana@mercado.test, user 7,
// companies 10 and 20), and the child's environment pointing at both. No
// credential service answers the child (its session bus does not exist), so
// it keeps the credentials in the encrypted file under the test's folder.
#include "fake_cloud.h"
#include "support/temp_data_root.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zk::test {

class SynccheckTest : public TempDataRoot
{
protected:
    static constexpr const char* kEmail = "ana@mercado.test";
    static constexpr const char* kSenha = "s3nha-forte";

    void SetUp() override;
    void TearDown() override;

    struct Outcome
    {
        int code = -1; // the exit code; -1 when the child crashed or hung
        QString out;   // standard output
        QString err;   // standard error
        QStringList outLines() const;
        QStringList errLines() const;
    };
    // Runs synccheck with args and waits for it (at most two minutes).
    // env: variables set (or, with an empty value, removed) over the fixture's.
    Outcome synccheck(const QStringList& args, const QList<QPair<QString, QString>>& env = {}) const;
    // Any of the tools, the same way.
    Outcome runTool(const QString& program, const QStringList& args,
                    const QList<QPair<QString, QString>>& env = {}) const;
    // The child's environment: the fixture's data root, service and folders.
    QProcessEnvironment childEnvironment() const;
    // Signs in with the fixture's user and expects success.
    void login(const QStringList& more = {});
    // Company 10's automatic-printing settings (a JSON object) as the
    // settings download leaves them: a company row that this device's row is
    // made from when the company opens.
    void settings(const char* impressaoAutomatica) const;
    // A value from the child's database; a statement on it.
    QVariant scalar(const QString& sql) const;
    void execute(const QString& sql) const;

    fake::FakeCloud cloud;
};

} // namespace zk::test

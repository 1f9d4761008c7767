#pragma once
// The real program as a child process of the test, with the environment the
// test gives it. Its standard output and error go to files beside the test's
// other output, so a long run never blocks on a full pipe and the text is
// there to print when a step fails.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace zk::test {

class ProgramProcess
{
public:
    // Starts `program`; `outputBase` + ".out" / ".err" receive its streams.
    ProgramProcess(const QString& program, const QProcessEnvironment& env, const QString& outputBase);
    // A child still running is killed: a failed test leaves nothing behind.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    ::testing::AssertionResult started() const;
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // Waits, bounded, for the child to end by itself; then checks that it
    // ended normally with `expectedCode`.
    ::testing::AssertionResult endsWith(int expectedCode, std::chrono::seconds bound);
    // Sends SIGTERM, as a system shutdown does, then as endsWith.
    ::testing::AssertionResult terminateWith(int expectedCode, std::chrono::seconds bound);

    // Both streams so far, labelled, for a failure message.
    std::string output() const;

private:
    QProcess process_;
    QString outputBase_;
    bool startedOk_ = false;
};

} // namespace zk::test

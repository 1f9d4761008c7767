/*
 * Runs the program under test as a child process with the given environment, sending its standard
 * output and error to two files named from one base path. The constructor starts it and records
 * whether it started. started, endsWith and terminateWith report as gtest assertion results, and
 * terminateWith sends the termination signal before doing what endsWith does. output reads both
 * files back for a failure message, and the destructor kills a child that is still running.
 */
#include "program_process.h"

#include "support/event_wait.h"

#include <QFile>

namespace zk::test {
namespace {

// Reads a whole file as UTF-8. A file that cannot be opened reads as the literal "(nothing)", so a
// failure message still shows a section for each stream.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(nothing)");
}

} // namespace

ProgramProcess::ProgramProcess(const QString& program, const QProcessEnvironment& env,
                               const QString& outputBase)
    : outputBase_(outputBase)
{
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(outputBase + QStringLiteral(".out"));
    process_.setStandardErrorFile(outputBase + QStringLiteral(".err"));
    process_.start(program, {});
    // Only the start is awaited here, bounded by kEventWaitMs; the outcome is kept for started()
    // rather than thrown.
    startedOk_ = process_.waitForStarted(kEventWaitMs);
}

ProgramProcess::~ProgramProcess()
{
    if (running()) {
        process_.kill();
        // Waits up to 10 s so the kill has taken effect before the QProcess goes away.
        process_.waitForFinished(10000);
    }
}

::testing::AssertionResult ProgramProcess::started() const
{
    if (startedOk_)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the program did not start: " << process_.errorString().toStdString();
}

::testing::AssertionResult ProgramProcess::endsWith(int expectedCode, std::chrono::seconds bound)
{
    // A child that has already ended skips the wait. Otherwise bound is converted to milliseconds
    // for waitForFinished, so 5 s becomes 5000.
    if (running() && !process_.waitForFinished(static_cast<int>(std::chrono::milliseconds(bound).count())))
        return ::testing::AssertionFailure() << "the program did not end within " << bound.count() << " s";
    // Checked before the code, because exitCode only means something after a normal exit.
    if (process_.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure()
               << "the program crashed (" << process_.errorString().toStdString() << ")";
    if (process_.exitCode() != expectedCode)
        return ::testing::AssertionFailure()
               << "the program ended with code " << process_.exitCode() << ", not " << expectedCode;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramProcess::terminateWith(int expectedCode, std::chrono::seconds bound)
{
    // A child that ended on its own fails here, so an early exit is never mistaken for a clean
    // shutdown.
    if (!running())
        return ::testing::AssertionFailure()
               << "the program had already ended (code " << process_.exitCode() << ") before SIGTERM";
    process_.terminate();
    return endsWith(expectedCode, bound);
}

std::string ProgramProcess::output() const
{
    return ("--- " + outputBase_ + ".out\n" + readFile(outputBase_ + QStringLiteral(".out")) + "\n--- " +
            outputBase_ + ".err\n" + readFile(outputBase_ + QStringLiteral(".err")))
        .toStdString();
}

} // namespace zk::test

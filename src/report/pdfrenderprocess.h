#pragma once
// A rendering process of ours started on one file, and the read end of its
// standard output (its input is /dev/null, its errors go where ours go).
//
// Contract:
// - Reads end at a deadline fixed by the caller, on the caller's clock: the
//   time between reads (the caller printing what it read) counts as much as
//   the time spent waiting. Past it, reads return nothing and timedOut() is
//   true. The clock is the steady clock unless a test gives its own, which
//   it moves instead of waiting.
// - The process is killed by its pid (SIGKILL) and reaped when this object
//   ends, finished or not, so none outlives the file it was started for and
//   none is left a zombie. A process whose output has ended can be waited
//   for, to learn how it ended.
// - Throws std::runtime_error with the system's reason when it cannot start.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace zk::report {

using SteadyTime = std::chrono::steady_clock::time_point;
// Where a bound's time is read: std::chrono::steady_clock::now, or a test's.
using SteadyClock = std::function<SteadyTime()>;

class PdfRenderProcess
{
public:
    PdfRenderProcess(const QString& program, const QStringList& arguments, SteadyTime deadline,
                     SteadyClock clock = &std::chrono::steady_clock::now);
    ~PdfRenderProcess();
    PdfRenderProcess(const PdfRenderProcess&) = delete;
    PdfRenderProcess& operator=(const PdfRenderProcess&) = delete;

    // A line without its end; empty when the output or the deadline ended
    // first (or the line is longer than any the process writes).
    QByteArray readLine();
    // False when the output or the deadline ended first.
    bool readExactly(char* into, qint64 size);

    // True, and timedOut() from then on, once the deadline has passed.
    bool pastDeadline();
    bool timedOut() const { return timedOut_; }

    // Once a read has met the end of its output: the code the process
    // exited with, after waiting for it to exit; nothing when it was ended
    // by a signal, or its output has not ended.
    std::optional<int> exitCode();

private:
    bool fill();
    qint64 readSome(char* into, qint64 size);

    pid_t pid_ = -1;
    int readEnd_ = -1;
    SteadyTime deadline_;
    SteadyClock clock_;
    bool timedOut_ = false;
    bool outputEnded_ = false;
    std::optional<int> exitStatus_; // as waitpid gave it, once reaped
    QByteArray buffer_;
};

} // namespace zk::report

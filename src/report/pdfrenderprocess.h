#pragma once
// A rendering process of ours started on one file, and the read end of its
// standard output (its input is /dev/null, its errors go where ours go).
//
// Contract:
// - Every read waits at most for what is left of the bound given at start,
//   counted over all reads together (the time between reads is the caller's
//   and not counted); past it, reads return nothing and timedOut() is true.
// - The process is killed by its pid (SIGKILL) and reaped when this object
//   ends, finished or not, so none outlives the file it was started for and
//   none is left a zombie.
// - Throws std::runtime_error with the system's reason when it cannot start.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <sys/types.h>

namespace zk::report {

class PdfRenderProcess
{
public:
    PdfRenderProcess(const QString& program, const QStringList& arguments, std::chrono::milliseconds bound);
    ~PdfRenderProcess();
    PdfRenderProcess(const PdfRenderProcess&) = delete;
    PdfRenderProcess& operator=(const PdfRenderProcess&) = delete;

    // A line without its end; empty when the output or the bound ended first
    // (or the line is longer than any the process writes).
    QByteArray readLine();
    // False when the output or the bound ended first.
    bool readExactly(char* into, qint64 size);

    bool timedOut() const { return timedOut_; }
    std::chrono::milliseconds bound() const { return bound_; }

private:
    bool fill();
    qint64 readSome(char* into, qint64 size);

    pid_t pid_ = -1;
    int readEnd_ = -1;
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds bound_;
    Clock::duration left_;
    bool timedOut_ = false;
    QByteArray buffer_;
};

} // namespace zk::report

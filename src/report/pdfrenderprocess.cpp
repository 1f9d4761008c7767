/*
 * Starts the rendering program with its standard output on a pipe, then reads that pipe under one
 * deadline. readLine and readExactly share buffer_: readLine fills it in chunks until a newline
 * appears, and readExactly takes what is already buffered before reading directly. Every read goes
 * through readSome, which polls only until the deadline and records when the output ends. exitCode
 * waits for the process only after that end has been seen; otherwise the destructor kills the
 * process and reaps it.
 */
#include "report/pdfrenderprocess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace zk::report {

PdfRenderProcess::PdfRenderProcess(const QString& program, const QStringList& arguments, SteadyTime deadline,
                                   SteadyClock clock)
    : deadline_(deadline), clock_(std::move(clock))
{
    int fds[2];
    // O_CLOEXEC keeps both ends from passing into the started program; its standard output is the
    // dup2 copy, which stays open across exec.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::strerror(errno));
    readEnd_ = fds[0];
    // args owns the strings that argv points into, so it must outlive posix_spawn.
    std::vector<std::string> args{program.toStdString()};
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(readEnd_);
        throw std::runtime_error(std::strerror(error));
    }
}

PdfRenderProcess::~PdfRenderProcess()
{
    ::close(readEnd_);
    // Once reaped, the pid may belong to another process, so it is not signalled.
    if (exitStatus_)
        return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::optional<int> PdfRenderProcess::exitCode()
{
    if (!outputEnded_)
        return std::nullopt;
    if (!exitStatus_) {
        // Its output ends when it does: the wait is no longer than its exit.
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        // On any other waitpid failure exitStatus_ stays empty, so a later call tries again and
        // the destructor still kills.
        if (reaped != pid_)
            return std::nullopt;
        exitStatus_ = status;
    }
    return WIFEXITED(*exitStatus_) ? std::optional(WEXITSTATUS(*exitStatus_)) : std::nullopt;
}

QByteArray PdfRenderProcess::readLine()
{
    // The process writes no line longer than its 256-byte header buffer; a buffer of 257 bytes
    // with no newline ends the read instead of growing.
    constexpr qsizetype kLongestLine = 256;
    if (pastDeadline())
        return {};
    for (;;) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end >= 0) {
            QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            return line;
        }
        if (buffer_.size() > kLongestLine || !fill())
            return {};
    }
}

bool PdfRenderProcess::readExactly(char* into, qint64 size)
{
    if (pastDeadline())
        return false;
    // Bytes left over from readLine's chunks come first, so an image that follows a header line
    // loses none of its bytes.
    const qint64 fromBuffer = std::min<qint64>(size, buffer_.size());
    std::memcpy(into, buffer_.constData(), static_cast<size_t>(fromBuffer));
    buffer_.remove(0, fromBuffer);
    for (qint64 done = fromBuffer; done < size;) {
        const qint64 got = readSome(into + done, size - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool PdfRenderProcess::fill()
{
    char chunk[4096];
    const qint64 got = readSome(chunk, sizeof chunk);
    if (got <= 0)
        return false;
    buffer_.append(chunk, got);
    return true;
}

bool PdfRenderProcess::pastDeadline()
{
    if (!timedOut_ && clock_() >= deadline_)
        timedOut_ = true;
    return timedOut_;
}

// Waits for output until the deadline: the bytes read, 0 at the output's end
// or the deadline's, -1 on an error.
qint64 PdfRenderProcess::readSome(char* into, qint64 size)
{
    for (;;) {
        if (pastDeadline())
            return 0;
        // Rounded up: with 0.4 ms left, poll waits 1 ms rather than 0, so it does not spin. The 60
        // s clamp keeps the value in an int, and the loop polls again.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - clock_()).count();
        pollfd p{readEnd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<qint64>(left, 0, 60'000)));
        if (ready < 0 && errno != EINTR)
            return -1;
        // A timeout or an interrupted poll loops back to the deadline check.
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(readEnd_, into, static_cast<size_t>(std::min<qint64>(size, 1 << 20)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            outputEnded_ = true;
        return got;
    }
}

} // namespace zk::report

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
#include <vector>

extern char** environ;

namespace zk::report {

PdfRenderProcess::PdfRenderProcess(const QString& program, const QStringList& arguments,
                                   std::chrono::milliseconds bound)
    : bound_(bound), left_(bound)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::strerror(errno));
    readEnd_ = fds[0];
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
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

QByteArray PdfRenderProcess::readLine()
{
    constexpr qsizetype kLongestLine = 256;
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

// Waits for output within what is left of the bound: the bytes read, 0 at
// the output's end or the bound's, -1 on an error.
qint64 PdfRenderProcess::readSome(char* into, qint64 size)
{
    for (;;) {
        if (left_.count() <= 0) {
            timedOut_ = true;
            return 0;
        }
        const auto started = Clock::now();
        pollfd p{readEnd_, POLLIN, 0};
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(left_).count();
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<qint64>(waitMs, 60'000)));
        left_ -= Clock::now() - started;
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(readEnd_, into, static_cast<size_t>(std::min<qint64>(size, 1 << 20)));
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

} // namespace zk::report

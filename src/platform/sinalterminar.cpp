/*
 * Turns SIGTERM into a call on the main thread through a pipe. The handler writes one byte to the
 * pipe's write end. A socket notifier on the read end wakes the event loop, which empties the pipe
 * and calls aoTerminar_. The pipe is a file-scope global, so only one instance may exist at a
 * time.
 */
#include "platform/sinalterminar.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zk::platform {
namespace {

// The pipe the handler writes to: [0] read end, [1] write end.
int pipeFds[2] = {-1, -1};

extern "C" void aoSinal(int)
{
    // errno is saved and restored so the interrupted code never sees a value changed by the
    // handler's write.
    const int saved = errno;
    const char byte = 1;
    // The write end is non-blocking, so a full pipe drops the byte instead of stalling the
    // handler; a full pipe already holds a pending wake-up.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

SinalTerminar::SinalTerminar(std::function<void()> aoTerminar, QObject* parent)
    : QObject(parent), aoTerminar_(std::move(aoTerminar))
{
    // If the pipe cannot be made, no handler is installed and SIGTERM keeps its default action.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // The loop empties the pipe, so signals that arrive before the read produce one call; the
        // non-blocking read ends the loop once the pipe is empty.
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        if (aoTerminar_)
            aoTerminar_();
    });
    struct sigaction action
    {
    };
    action.sa_handler = aoSinal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

SinalTerminar::~SinalTerminar()
{
    struct sigaction action
    {
    };
    // The default action is restored before the pipe closes, so the handler never writes to a
    // closed or reused descriptor.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    notifier_.reset();
    for (int& fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace zk::platform

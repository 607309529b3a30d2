#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace reqlog::platform {
namespace {

// A standard stream that the process received closed is held on /dev/null from before main:
// otherwise the next file or socket would take its number, and the lines meant for the stream
// would go into that file or into the database connection. Its lines are lost, as they must be.
bool holdClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // The lower numbers are held by now, so the lowest free one that open takes is `fd`.
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) (void)::open("/dev/null", O_RDWR);
    }
    return true;
}

[[maybe_unused]] const bool closedStandardStreamsHeld = holdClosedStandardStreams();

}  // namespace

void writeStream(Stream stream, std::string_view bytes) {
    // A line that cannot be written is lost and the run goes on: a reader that has gone away
    // must give EPIPE, not end the process by SIGPIPE. Sockets ask for the same per send.
    static const bool brokenPipesIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)brokenPipesIgnored;
    int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
    // One write call for the line; the loop only continues a write the kernel cut short.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace reqlog::platform

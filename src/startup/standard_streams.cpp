#include "startup/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool isClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Takes the closed number `fd`: open gives the lowest free number, and every
// lower standard one is open by now.
bool holdWithNull(int fd, bool& closed) {
    closed = isClosed(fd);
    if (!closed) return true;
    const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held == fd) return true;
    if (held >= 0) close(held);
    return false;
}

}  // namespace

bool holdClosedStandardStreams(StandardStreams& streams) {
    return holdWithNull(STDIN_FILENO, streams.inputClosed) &&
           holdWithNull(STDOUT_FILENO, streams.outputClosed) &&
           holdWithNull(STDERR_FILENO, streams.errorClosed);
}

/*
 * Checks output paths before any work is done and opens files for writing without blocking.
 * outputFileProblem first tries to open an existing file, and only when it does not exist does it
 * check the folder that would hold it. openForWriting opens non-blocking so that a pipe with no
 * reader fails with ENXIO, then clears O_NONBLOCK before wrapping the descriptor in a FILE.
 */
#include "cli/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string outputFolderProblem(const char* path) {
    if (*path == '\0') return "an empty name names no folder";
    struct stat status;
    if (stat(path, &status) != 0) return std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return "not a folder";
    // Writing and entering: access also answers for a read-only file system.
    if (access(path, W_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

std::string outputFileProblem(const char* path) {
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return "";
    }
    if (errno != ENOENT) return openFailureReason(errno);
    const std::string name = path;
    const std::size_t slash = name.rfind('/');
    // For example, "out.txt" checks ".", "/out.txt" checks "/", and "a/b/out.txt" checks "a/b".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    return outputFolderProblem(folder.c_str());
}

std::FILE* openForWriting(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // Opened; from here on writes may wait, as they do on any pipe.
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "w") : nullptr;
    if (!file) {
        // close may change errno, so the failure from fcntl or fdopen is restored for
        // openFailureReason.
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

std::string openFailureReason(int error) {
    const std::string reason = std::strerror(error);
    return error == ENXIO ? "a named pipe that no one reads (" + reason + ")" : reason;
}

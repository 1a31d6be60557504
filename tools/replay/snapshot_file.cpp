/*
 * Reads a snapshot file whole and decodes it through decodeReachableWorld, or encodes a world and
 * writes it to an open file. The type and size checks use fstat on the descriptor that is read, so
 * the size checked is the size of the file read. Each failure leaves a reason in problem.
 */
#include "replay/snapshot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "world/reachable_world.h"
#include "world/snapshot.h"

namespace {

// The whole of a regular file no larger than the largest snapshot file,
// measured before it is read. Opened without waiting, so that a named pipe is
// refused rather than waited on.
bool readSmallFile(const char* path, std::vector<std::uint8_t>& bytes, std::string& problem) {
    // O_NONBLOCK keeps open from waiting on a named pipe with no writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat status;
    // st_size is checked to be non-negative before the unsigned cast.
    bool read = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
                static_cast<std::uint64_t>(status.st_size) <= kLargestSnapshotFile;
    // 65536 is kLargestSnapshotFile, 1 << 16.
    if (!read) problem = "not a regular file of at most 65536 bytes";
    if (read) bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (read && done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (!(got < 0 && errno == EINTR)) {
            problem = got < 0 ? std::strerror(errno) : "the file ended early";
            read = false;
        }
    }
    // Reached on every path after a successful open.
    close(fd);
    return read;
}

}  // namespace

std::optional<Game> readSnapshotFile(const char* path, std::string& problem) {
    std::vector<std::uint8_t> bytes;
    if (!readSmallFile(path, bytes, problem)) return std::nullopt;
    const char* refusal = nullptr;
    std::optional<Game> game = decodeReachableWorld(bytes.data(), bytes.size(), refusal);
    if (!game) problem = std::string("not a snapshot of the world: ") + refusal;
    return game;
}

bool writeSnapshotFile(std::FILE* file, const Game& game) {
    const std::vector<std::uint8_t> bytes = encodeSnapshot(game);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even after a short write, so the file is always closed. Either failure gives
    // false.
    return std::fclose(file) == 0 && written;
}

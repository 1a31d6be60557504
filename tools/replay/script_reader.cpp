/*
 * Streams a file descriptor's bytes through one fixed buffer and hands out each line as a view
 * into it. next looks for a line end among the unread bytes and calls refill when none is there.
 * refill moves the unread tail to the front before reading more, so a view is valid only until the
 * next call. A line longer than longestLine is handed out cut short and flagged, and the next call
 * drops the rest of it through skipRestOfLongLine.
 */
#include "replay/script_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

ScriptReader::ScriptReader(int fd, std::size_t blockSize, std::size_t longestLine)
    : fd(fd), longestLine(longestLine), buffer(std::max(blockSize, longestLine + 1)) {}

bool ScriptReader::next(ScriptLine& line) {
    if (inLongLine && !skipRestOfLongLine()) return false;
    for (;;) {
        const char* from = buffer.data() + start;
        const std::size_t unread = end - start;
        const char* lineEnd = static_cast<const char*>(std::memchr(from, '\n', unread));
        const std::size_t length = lineEnd ? static_cast<std::size_t>(lineEnd - from) : unread;
        const bool complete = lineEnd || atEnd;
        // At the end of the input, an empty remainder is not a line. For "a\nb", "a" comes out,
        // then "b" once reading has ended.
        if (length > longestLine || (complete && (lineEnd || unread > 0))) {
            line.number = ++lineNumber;
            line.tooLong = length > longestLine;
            line.text = std::string_view(from, std::min(length, longestLine));
            // A line cut short here is skipped on the next read, through its end.
            inLongLine = !complete;
            start = lineEnd ? start + length + 1 : end;
            return true;
        }
        if (complete) return false;
        // At the end of the input the loop comes round once more for a last
        // line that has no line end.
        if (!refill() && readError != 0) return false;
    }
}

bool ScriptReader::refill() {
    if (atEnd) return false;
    // Unread bytes move to the front, so the read has the rest of the buffer to fill.
    std::memmove(buffer.data(), buffer.data() + start, end - start);
    end -= start;
    start = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer.data() + end, buffer.size() - end);
        if (got > 0) {
            end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        // A failed read is recorded. Either way, the input then counts as ended.
        if (got < 0) readError = errno;
        atEnd = true;
        return false;
    }
}

bool ScriptReader::skipRestOfLongLine() {
    for (;;) {
        const char* from = buffer.data() + start;
        const char* lineEnd = static_cast<const char*>(std::memchr(from, '\n', end - start));
        if (lineEnd) {
            // Steps past the '\n' itself.
            start += static_cast<std::size_t>(lineEnd - from) + 1;
            inLongLine = false;
            return true;
        }
        start = end;
        if (!refill()) return false;
    }
}

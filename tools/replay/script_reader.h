#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A real script line is a tick length and a few key codes; anything longer
// than this is refused rather than held in memory whole.
inline constexpr std::size_t kLongestScriptLine = 4096;

// One line of a script, without its line end.
struct ScriptLine {
    long number = 0;        // counted from 1
    std::string_view text;  // valid until the next read; only the first bytes when tooLong
    bool tooLong = false;   // longer than the reader's longest line
};

// Reads a script from a file descriptor in large blocks and hands out its lines
// in place: no copy and no allocation per line. Input of any length streams
// through a buffer of fixed size; the last line needs no line end.
class ScriptReader {
public:
    explicit ScriptReader(int fd, std::size_t blockSize = 1 << 16,
                          std::size_t longestLine = kLongestScriptLine);

    // The next line; false at the end of the input or once reading has failed.
    bool next(ScriptLine& line);
    int error() const { return readError; }  // the errno of a failed read, else 0

private:
    // Reads more input after the bytes still unread; false when none came.
    bool refill();
    // Drops what is left of a line that was too long, up to its line end.
    bool skipRestOfLongLine();

    int fd;
    std::size_t longestLine;
    std::vector<char> buffer;  // always room for a longest line and its line end
    std::size_t start = 0;     // first unread byte
    std::size_t end = 0;       // one past the last byte read
    bool atEnd = false;
    bool inLongLine = false;  // the rest of the last line handed out is still to skip
    long lineNumber = 0;
    int readError = 0;
};

// The replay tool's script reader: lines found in blocks of input, however the
// input is cut, and lines too long to keep.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "replay/script_reader.h"

namespace {

// One line as the reader gave it, holding its own copy of the text so lines from many calls to
// next can be kept and compared field by field.
struct Line {
    long number;
    std::string text;
    bool tooLong;
    bool operator==(const Line& other) const {
        return number == other.number && text == other.text && tooLong == other.tooLong;
    }
};

// Google Test calls this to show a Line when a comparison fails: the number, the text in quotes,
// and a mark when the line was cut.
void PrintTo(const Line& line, std::ostream* out) {
    *out << line.number << ":\"" << line.text << "\"" << (line.tooLong ? " (too long)" : "");
}

// Calls next until it returns false, keeping the number, text and cut flag of each line in the
// order given.
std::vector<Line> readAll(ScriptReader& reader) {
    std::vector<Line> lines;
    ScriptLine line;
    while (reader.next(line)) lines.push_back({line.number, std::string(line.text), line.tooLong});
    return lines;
}

// The input as a file, read from its start.
class InputFile {
public:
    // The bytes are flushed before the rewind because the reader reads through the descriptor, not
    // through this stream's buffer; if no temporary file could be made, file stays null.
    explicit InputFile(const std::string& bytes) : file(std::tmpfile()) {
        if (!file) return;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fflush(file);
        std::rewind(file);
    }
    ~InputFile() {
        if (file) std::fclose(file);
    }
    // Copies are refused: two of them would close the same file twice.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    // Gives -1 when no file could be made, which the tests stop on.
    int fd() const { return file ? fileno(file) : -1; }

private:
    std::FILE* file;
};

TEST(ScriptReader, FindsEveryLineWhereverTheBlocksEnd) {
    const std::string longLine(1000, 'x');
    struct Case {
        const char* name;
        std::string input;
        std::vector<Line> lines;
    };
    // A buffer of 8 bytes and lines of at most 5: every line below crosses a
    // block's end somewhere.
    const Case cases[] = {
        {"no input", "", {}},
        {"line ends", "a\nbb\n", {{1, "a", false}, {2, "bb", false}}},
        {"no line end after the last line", "a\nbb", {{1, "a", false}, {2, "bb", false}}},
        {"empty lines count", "\n\nx\n", {{1, "", false}, {2, "", false}, {3, "x", false}}},
        {"carriage return and NUL stay in the line", std::string("a\r\nb\0c\n", 7),
         {{1, "a\r", false}, {2, std::string("b\0c", 3), false}}},
        {"lines filling the buffer", "ab\ncde\nfghij\nk\n12345\n",
         {{1, "ab", false}, {2, "cde", false}, {3, "fghij", false}, {4, "k", false},
          {5, "12345", false}}},
        {"one byte too long", "123456\nab\n", {{1, "12345", true}, {2, "ab", false}}},
        {"too long, its line end in the same block", "1234567\nab", {{1, "12345", true}, {2, "ab", false}}},
        {"too long across many blocks", longLine + "\nend\n", {{1, "xxxxx", true}, {2, "end", false}}},
        {"too long and last, without a line end", "ok\n" + longLine,
         {{1, "ok", false}, {2, "xxxxx", true}}},
        {"too long and last, with its line end", longLine + "\n", {{1, "xxxxx", true}}},
        {"two too long in a row", longLine + "\n" + longLine + "\n1\n",
         {{1, "xxxxx", true}, {2, "xxxxx", true}, {3, "1", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputFile input(c.input);
        ASSERT_GE(input.fd(), 0);
        // A buffer of 8 bytes and a longest line of 5: a longer line comes back as its first 5
        // bytes with tooLong set, the rest up to its line end is dropped, and the next line keeps
        // its own number.
        ScriptReader reader(input.fd(), 8, 5);
        EXPECT_EQ(readAll(reader), c.lines);
        // A clean end of input leaves no error, unlike a failed read.
        EXPECT_EQ(reader.error(), 0);
    }
}

TEST(ScriptReader, ALongScriptStreamsThroughWithEveryLineInPlace) {
    std::string script;
    std::vector<Line> expected;
    // 300000 lines of about 23 bytes each, nearly 7 MB in all; numbering from 1 shows at once if a
    // line is lost or split where a refill happens.
    for (long i = 1; i <= 300000; ++i) {
        const std::string line = "0.008333333333333333 " + std::to_string(i % 100);
        script += line + "\n";
        expected.push_back({i, line, false});
    }
    InputFile input(script);
    ScriptReader reader(input.fd());
    EXPECT_EQ(readAll(reader), expected);
}

// Through a pipe a read may return any part of what was written.
TEST(ScriptReader, ReadsAPipeFedOneByteAtATime) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string script = "0.5 4\n\n# a comment\r\n" + std::string(5000, '7') + "\nlast";
    // The writer runs beside the reader, one byte per write, so the reader's reads find the script
    // arriving in pieces.
    std::thread writer([&] {
        for (char c : script) {
            if (write(ends[1], &c, 1) != 1) break;
        }
        // Closing the write end is what gives the reader its end of input; without it next would
        // wait for more bytes.
        close(ends[1]);
    });
    ScriptReader reader(ends[0]);
    const std::vector<Line> lines = readAll(reader);
    writer.join();
    close(ends[0]);
    const std::vector<Line> expected = {{1, "0.5 4", false},
                                        {2, "", false},
                                        {3, "# a comment\r", false},
                                        {4, std::string(kLongestScriptLine, '7'), true},
                                        {5, "last", false}};
    EXPECT_EQ(lines, expected);
}

// A script that cannot be read must not pass for an empty one.
TEST(ScriptReader, AFailedReadEndsTheLinesAndSaysWhy) {
    // -1 is no descriptor: next gives no line and error reports EBADF, where an empty script
    // reports 0.
    ScriptReader closed(-1);
    ScriptLine line;
    EXPECT_FALSE(closed.next(line));
    EXPECT_EQ(closed.error(), EBADF);
}

}  // namespace

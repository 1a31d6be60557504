#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/game.h"

// The longest tick a script may ask for, in seconds: far above any real tick
// (1/120 s), yet small enough that a speed or a rate times it stays far from
// overflowing a double, so no body's state can become infinite or NaN.
inline constexpr double kLongestReplayTick = 1e6;

// How much of a refused line its message quotes.
inline constexpr std::size_t kQuotedLineBytes = 40;

// One tick of a replay script: "DT CODE CODE ...".
struct ReplayTick {
    double dt = 0.0;
    std::vector<int> heldKeys;
};

enum class ReplayLine { Tick, Skip, Malformed };

// Reads script lines. Blank lines and lines starting with '#' are skipped. DT
// is a plain decimal from 0 to kLongestReplayTick with no minus sign (no tick
// runs backwards, and -0 would paint another colour than 0 with key 3); every
// code is an int. A line holding a NUL byte is malformed.
//
// A script repeats one tick length on nearly every line, so the parser keeps
// the last one it read and converts the text again only when it changes.
class ReplayParser {
public:
    // Fills tick, reusing its storage; after Malformed its contents are unspecified.
    ReplayLine parse(std::string_view line, ReplayTick& tick);

private:
    // Past the last tick length read, when the line starts with it; else null.
    const char* afterLastDt(const char* at, const char* end) const;
    bool parseDt(std::string_view text, double& dt);

    std::string dtText;  // the last tick length's text, kept NUL-terminated for strtod
    double dtValue = 0.0;
    bool dtKnown = false;  // dtText holds a valid tick length, dtValue its value
};

// One line on its own, with a parser of its own.
ReplayLine parseReplayLine(std::string_view line, ReplayTick& tick);

// At most the first kQuotedLineBytes bytes of a line, in double quotes, with
// "..." after them when the line is longer. Bytes outside printable ASCII show
// as \xNN, and the quote and the backslash are escaped, so that any line reads
// safely on a terminal.
std::string quoteScriptLine(std::string_view line);

// Writes the world after each tick as one line of space-separated fields (no
// line end), the screen's fade rate among them. Most fields keep their value
// from one tick to the next, so the text of each is kept and written again
// only when the value changes.
class TraceFormatter {
public:
    void append(std::string& out, long tick, const Game& game, int fadeRate);

private:
    struct KnownNumber {
        std::uint64_t bits = 0;  // the value's bits: 0 and -0 differ, as do NaNs
        bool valid = false;
        std::size_t length = 0;
        char text[32];
    };
    void appendNumber(std::string& out, double value);
    void appendPlayer(std::string& out, const Player& player);

    static constexpr std::size_t kTracedDoubles = 17;
    KnownNumber numbers[kTracedDoubles];
    std::size_t nextNumber = 0;  // the field appendNumber writes next
};

// One trace line on its own.
std::string traceLine(long tick, const Game& game, int fadeRate);

/*
 * Parses replay script lines into a tick length and a list of held key codes, and writes the world
 * after each tick as one trace line. ReplayParser keeps the text and value of the last tick length
 * it accepted. A line that starts with exactly that text takes the kept value without running
 * strtod again. Key codes are read by hand with strtol's rules, bounded by the line's end rather
 * than a NUL. TraceFormatter keeps the text of each double field by its position, so append must
 * reset nextNumber and then call appendNumber in the same order on every tick.
 */
#include "replay/replay_script.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cli/command_line.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// White space that strtol skipped before a code, the blanks among it.
bool isSpace(char c) { return isBlank(c) || c == '\n' || c == '\v' || c == '\f'; }

const char* skipBlanks(const char* at, const char* end) {
    while (at != end && isBlank(*at)) ++at;
    return at;
}

const char* tokenEnd(const char* at, const char* end) {
    while (at != end && !isBlank(*at)) ++at;
    return at;
}

// A whole number in the int range, as strtol reads it: white space, a sign,
// decimal digits.
bool parseCode(const char*& at, const char* end, int& code) {
    const char* c = at;
    while (c != end && isSpace(*c)) ++c;
    const bool negative = c != end && *c == '-';
    if (c != end && (*c == '-' || *c == '+')) ++c;
    if (c == end || !isDigit(*c)) return false;
    // A negative number may reach one past INT_MAX. "-2147483648" builds 2147483648, which passes,
    // and the cast below makes it INT_MIN. "2147483648" is refused.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; c != end && isDigit(*c); ++c) {
        value = value * 10 + (*c - '0');
        // The check runs after every digit, so value never exceeds about ten times INT_MAX and the
        // long long cannot overflow.
        if (value > limit) return false;
    }
    // A code must end at a blank or at the line's end, so "12x" is refused rather than read as 12.
    if (c != end && !isBlank(*c)) return false;
    code = static_cast<int>(negative ? -value : value);
    // The cursor moves only on success, so a refused code leaves it where it was.
    at = c;
    return true;
}

void appendWhole(std::string& out, long value) {
    // Holds any long's decimal text with its sign.
    char field[24];
    const std::to_chars_result written = std::to_chars(field, field + sizeof field, value);
    out += ' ';
    out.append(field, written.ptr);
}

}  // namespace

const char* ReplayParser::afterLastDt(const char* at, const char* end) const {
    const std::size_t length = dtText.size();
    // With no accepted tick length kept, or a line shorter than its text, there is no match.
    if (!dtKnown || static_cast<std::size_t>(end - at) < length) return nullptr;
    if (std::memcmp(at, dtText.data(), length) != 0) return nullptr;
    // The kept text must be followed by a blank or the line's end. If 0.008 was kept, "0.0083 1"
    // does not match because '3' follows, so it is parsed afresh.
    return at + length == end || isBlank(at[length]) ? at + length : nullptr;
}

// A decimal: strtod alone would also take hexadecimal and "inf".
bool ReplayParser::parseDt(std::string_view text, double& dt) {
    // Cleared first, so a refused tick length never leaves a stale text to match the next line.
    // dtText is overwritten below even when the value is then refused.
    dtKnown = false;
    // Refusing a leading '-' keeps out -0. The character filter still lets through exponents such
    // as "1e-3".
    if (text.empty() || text.front() == '-') return false;
    for (char c : text) {
        if (!isDigit(c) && !std::strchr("+-.eE", c)) return false;
    }
    dtText.assign(text);
    char* converted = nullptr;
    const double value = std::strtod(dtText.c_str(), &converted);
    // strtod must consume the whole text. "1-2" passes the character filter, but strtod stops at
    // the '-', so it is refused here.
    if (converted != dtText.c_str() + dtText.size()) return false;
    // Written negated so that NaN also fails. Overflowing text such as "1e999" becomes infinity
    // and is refused by the upper bound.
    if (!(value >= 0.0 && value <= kLongestReplayTick)) return false;
    dtValue = dt = value;
    dtKnown = true;
    return true;
}

ReplayLine ReplayParser::parse(std::string_view line, ReplayTick& tick) {
    // The empty test keeps memchr away from an empty view, whose data pointer may be null.
    if (!line.empty() && std::memchr(line.data(), '\0', line.size())) return ReplayLine::Malformed;
    const char* const end = line.data() + line.size();
    const char* at = skipBlanks(line.data(), end);
    // A '#' counts only as the first character after the leading blanks.
    if (at == end || *at == '#') return ReplayLine::Skip;
    const char* dtEnd = afterLastDt(at, end);
    if (dtEnd) {
        tick.dt = dtValue;
    } else {
        dtEnd = tokenEnd(at, end);
        if (!parseDt(std::string_view(at, static_cast<std::size_t>(dtEnd - at)), tick.dt)) {
            return ReplayLine::Malformed;
        }
    }
    // Cleared rather than replaced, so the vector's storage is reused from line to line.
    tick.heldKeys.clear();
    // parseCode moves at past each code, and skipBlanks then steps to the next one.
    for (at = skipBlanks(dtEnd, end); at != end; at = skipBlanks(at, end)) {
        int code = 0;
        if (!parseCode(at, end, code)) return ReplayLine::Malformed;
        tick.heldKeys.push_back(code);
    }
    return ReplayLine::Tick;
}

ReplayLine parseReplayLine(std::string_view line, ReplayTick& tick) {
    // A parser of its own keeps nothing, so its tick length is always converted from its text.
    ReplayParser parser;
    return parser.parse(line, tick);
}

std::string quoteScriptLine(std::string_view line) { return quoteBytes(line, kQuotedLineBytes); }

void TraceFormatter::appendNumber(std::string& out, double value) {
    // The slot is chosen by call order alone, so a field always meets the text of the field
    // written in its place on the last tick.
    KnownNumber& known = numbers[nextNumber++];
    std::uint64_t bits;
    // Bits are compared rather than values, so 0 and -0, and different NaNs, each keep their own
    // text.
    std::memcpy(&bits, &value, sizeof bits);
    if (!known.valid || known.bits != bits) {
        // As printf's %.17g writes it: 17 significant digits read back as the
        // same double.
#ifdef __cpp_lib_to_chars
        const std::to_chars_result written = std::to_chars(
            known.text, known.text + sizeof known.text, value, std::chars_format::general, 17);
        known.length = static_cast<std::size_t>(written.ptr - known.text);
#else
        // A standard library that cannot write doubles yet (Emscripten's):
        // printf itself, the same digits at a slower pace.
        const int written = std::snprintf(known.text, sizeof known.text, "%.17g", value);
        known.length = static_cast<std::size_t>(written);
#endif
        known.bits = bits;
        known.valid = true;
    }
    out += ' ';
    out.append(known.text, known.length);
}

void TraceFormatter::appendPlayer(std::string& out, const Player& player) {
    appendNumber(out, player.x);
    appendNumber(out, player.y);
    appendNumber(out, player.vx);
    appendNumber(out, player.vy);
    // Whole fields are formatted on every call and never kept.
    appendWhole(out, static_cast<long>(player.score));
}

void TraceFormatter::append(std::string& out, long tick, const Game& game, int fadeRate) {
    // Back to slot 0. The 17 appendNumber calls below (2 game, 7 ball, 4 for each player) fill
    // exactly kTracedDoubles slots.
    nextNumber = 0;
    char number[24];
    // The tick number opens the line, with no space before it.
    out.append(number, std::to_chars(number, number + sizeof number, tick).ptr);
    appendNumber(out, game.pauseTimer);
    appendNumber(out, game.aiDelay);
    const Ball& ball = game.ball;
    for (double value : {ball.x, ball.y, ball.vx, ball.vy, ball.angle, ball.nextSpin}) {
        appendNumber(out, value);
    }
    appendWhole(out, static_cast<long>(ball.hitLock));
    appendNumber(out, ball.hitLockAge);
    appendPlayer(out, game.players[0]);
    appendPlayer(out, game.players[1]);
    appendWhole(out, static_cast<long>(game.words.size()));
    appendWhole(out, static_cast<long>(fadeRate));
    appendWhole(out, static_cast<long>(game.leftComputer));
    appendWhole(out, static_cast<long>(game.rightComputer));
}

std::string traceLine(long tick, const Game& game, int fadeRate) {
    std::string out;
    // A fresh formatter has no kept text, so every number is converted.
    TraceFormatter().append(out, tick, game, fadeRate);
    return out;
}

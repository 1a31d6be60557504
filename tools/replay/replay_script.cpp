#include "replay/replay_script.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

const char* skipBlanks(const char* at) {
    while (*at && isBlank(*at)) ++at;
    return at;
}

// A decimal: strtod alone would also take hexadecimal and "inf".
bool parseDt(const char*& at, double& dt) {
    for (const char* c = at; *c && !isBlank(*c); ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)) && !std::strchr("+-.eE", *c)) return false;
    }
    char* end = nullptr;
    const double value = std::strtod(at, &end);
    if (end == at || (*end && !isBlank(*end))) return false;
    if (!std::isfinite(value) || value < 0.0) return false;
    dt = value;
    at = end;
    return true;
}

bool parseCode(const char*& at, int& code) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(at, &end, 10);
    if (end == at || errno == ERANGE || (*end && !isBlank(*end))) return false;
    if (value < INT_MIN || value > INT_MAX) return false;
    code = static_cast<int>(value);
    at = end;
    return true;
}

void appendNumber(std::string& out, double value) {
    char field[40];
    std::snprintf(field, sizeof field, " %.17g", value);
    out += field;
}

void appendNumber(std::string& out, long value) { out += " " + std::to_string(value); }

void appendPlayer(std::string& out, const Player& player) {
    appendNumber(out, player.x);
    appendNumber(out, player.y);
    appendNumber(out, player.vx);
    appendNumber(out, player.vy);
    appendNumber(out, static_cast<long>(player.score));
}

}  // namespace

ReplayLine parseReplayLine(const std::string& line, ReplayTick& tick) {
    const char* at = skipBlanks(line.c_str());
    if (*at == '\0' || *at == '#') return ReplayLine::Skip;
    ReplayTick parsed;
    if (!parseDt(at, parsed.dt)) return ReplayLine::Malformed;
    for (at = skipBlanks(at); *at; at = skipBlanks(at)) {
        int code = 0;
        if (!parseCode(at, code)) return ReplayLine::Malformed;
        parsed.heldKeys.push_back(code);
    }
    tick = parsed;
    return ReplayLine::Tick;
}

std::string traceLine(long tick, const Game& game) {
    std::string out = std::to_string(tick);
    appendNumber(out, game.pauseTimer);
    appendNumber(out, game.aiDelay);
    const Ball& ball = *game.ball;
    for (double value : {ball.x, ball.y, ball.vx, ball.vy, ball.angle, ball.nextSpin}) {
        appendNumber(out, value);
    }
    appendNumber(out, static_cast<long>(ball.hitLock));
    appendNumber(out, ball.hitLockAge);
    appendPlayer(out, *game.players[0]);
    appendPlayer(out, *game.players[1]);
    appendNumber(out, static_cast<long>(game.words.size()));
    appendNumber(out, static_cast<long>(game.fadeRate));
    appendNumber(out, static_cast<long>(game.leftComputer));
    appendNumber(out, static_cast<long>(game.rightComputer));
    return out;
}

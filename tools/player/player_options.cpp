#include "player/player_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Program name used both in messages and in the help text's usage line.
const char* const kProgram = "volley-player";

// Refusals shared by every check below, so each message carries this program's name and usage.
const Refusals kRefusals{kProgram, kPlayerUsage};

// A speed: a plain decimal from 0.01 to 100.
bool parseSpeed(const char* text, double& speed) {
    // Rejects an empty string and any character other than digits and dots before calling strtod,
    // so signs, spaces, exponents, hex and words such as "inf" never reach it.
    if (!*text || std::strspn(text, "0123456789.") != std::strlen(text)) return false;
    char* end = nullptr;
    speed = std::strtod(text, &end);
    // A second dot stops strtod early: for "1.5.2" it reads 1.5 and leaves end at ".2", so the
    // text is refused. A lone "." converts nothing and is refused the same way. Both bounds are
    // inclusive, so "0.01" and "100" pass and "0.005" fails.
    return *end == '\0' && speed >= 0.01 && speed <= 100.0;
}

// A return token as printed: 16 hexadecimal digits.
bool parseToken(const char* text, online::ReturnToken& token) {
    // Exactly 16 hex digits, with no sign or 0x prefix, always fit in 64 bits, so strtoull cannot
    // overflow and needs no end check.
    if (std::strlen(text) != 16 || std::strspn(text, "0123456789abcdefABCDEF") != 16) return false;
    token = std::strtoull(text, nullptr, 16);
    return true;
}

}  // namespace

const char* const kPlayerUsage =
    "ADDRESS (--open | --join CODE [--token TOKEN] | --quick) [--ca FILE]\n"
    "       [--script FILE | --computer] [--ticks N] [--speed K] [--trace FILE]\n"
    "       [--leave-at TICK] [--timeout SECONDS]";

void printPlayerHelp() {
    std::printf(
        "usage: %s %s\n"
        "Plays one side of an online match on a volley-server, with no window: keys\n"
        "from a script or the computer, on its own 120 Hz clock.\n"
        "  ADDRESS            the server: HOST[:PORT] (port 8000 unless given),\n"
        "                     ws://HOST[:PORT] (80) or wss://HOST[:PORT] (443, TLS:\n"
        "                     the server's certificate checked against the system's)\n"
        "  --ca FILE          with wss://: trusts the certificates in FILE (PEM) too\n"
        "  --open             opens a room and prints \"room CODE\" once it has one\n"
        "  --join CODE        joins the room of that code\n"
        "  --token TOKEN      with --join: takes back the side this player left, with\n"
        "                     the token it printed (\"token TOKEN\" when it started)\n"
        "  --quick            asks for a quick match\n"
        "  --script FILE      a volley-replay key script: each line's keys for one tick\n"
        "                     of ours (either player's keys play our side; 9 or 0 its\n"
        "                     computer switch); nothing held after its end\n"
        "  --computer         taps our side's computer switch at the first tick\n"
        "  --ticks N          plays up to tick N, waits for both sides' inputs up to it,\n"
        "                     prints \"final N CHECKSUM\" and leaves\n"
        "  --speed K          runs the clock K times faster than real time (0.01 to 100)\n"
        "  --trace FILE       writes every tick both sides' inputs are known for, in\n"
        "                     volley-replay --trace's format\n"
        "  --leave-at TICK    drops the connection at that tick, as a player who is gone\n"
        "  --timeout SECONDS  gives up after that long in real time (600 unless told)\n"
        "  --help             prints this and exits\n"
        "Exit status: 0 when the match was played to its end (or left as asked), 1 when\n"
        "it ended otherwise (the reason on standard error), 2 for a bad command line.\n",
        kProgram, kPlayerUsage);
}

Request parsePlayerOptions(int argc, char** argv, PlayerOptions& options) {
    // Help is checked before anything else, so --help wins even next to a bad argument.
    if (asksForHelp(argc, argv)) return Request::Help;
    bool addressGiven = false, requestGiven = false, tokenGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        // These two flags take no value, so they must be matched before the branch that consumes
        // the next word.
        if (std::strcmp(option, "--open") == 0 || std::strcmp(option, "--quick") == 0) {
            if (requestGiven) return kRefusals.usageError("one of --open, --join and --quick, not", option);
            requestGiven = true;
            // The third character tells the two flags apart: 'o' for --open, 'q' for --quick.
            options.request = option[2] == 'o' ? online::MatchClient::Request::OpenRoom
                                               : online::MatchClient::Request::QuickMatch;
            continue;
        }
        if (std::strcmp(option, "--computer") == 0) {
            options.computer = true;
            continue;
        }
        // Any word not starting with "--" is taken as the address, including a single-dash word,
        // and only one is allowed.
        if (std::strncmp(option, "--", 2) != 0) {
            if (addressGiven) return kRefusals.usageError("extra argument", shownValue(option).c_str());
            std::string problem;
            // A bad address is reported with readServerAddress's own problem text and no usage
            // line.
            if (!readServerAddress(option, options.server, problem)) {
                std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
                return Request::Refused;
            }
            addressGiven = true;
            continue;
        }
        // Every remaining option takes a value, so an option that is the last word is refused
        // here.
        if (i + 1 == argc) return kRefusals.usageError("no value after", option);
        // The next word is consumed as the value even if it starts with "--". When an option is
        // repeated, its later value replaces the earlier one.
        const char* value = argv[++i];
        std::uint64_t number = 0;
        if (std::strcmp(option, "--join") == 0) {
            // --join counts as the request too, so it excludes --open and --quick.
            if (requestGiven) return kRefusals.usageError("one of --open, --join and --quick, not", option);
            requestGiven = true;
            if (!online::readRoomCode(value, options.code)) {
                return kRefusals.refuse(option, value, "a room's code is 7 letters and digits");
            }
            options.request = online::MatchClient::Request::JoinRoom;
        } else if (std::strcmp(option, "--token") == 0) {
            // The token may come before or after --join; the two are tied together after the loop.
            if (!parseToken(value, options.token)) return kRefusals.refuse(option, value, "takes the 16 hexadecimal digits printed");
            tokenGiven = true;
        } else if (std::strcmp(option, "--ca") == 0) {
            options.caPath = value;
        } else if (std::strcmp(option, "--script") == 0) {
            options.scriptPath = value;
        } else if (std::strcmp(option, "--ticks") == 0) {
            // The upper bound keeps the value within uint32_t, so the cast below cannot truncate.
            if (!parseWholeNumber(value, 1, 100000000, number)) return kRefusals.refuse(option, value, "takes a whole number from 1 to 100000000");
            options.ticks = static_cast<std::uint32_t>(number);
        } else if (std::strcmp(option, "--speed") == 0) {
            if (!parseSpeed(value, options.speed)) return kRefusals.refuse(option, value, "takes a plain decimal from 0.01 to 100");
        } else if (std::strcmp(option, "--trace") == 0) {
            options.tracePath = value;
        } else if (std::strcmp(option, "--leave-at") == 0) {
            if (!parseWholeNumber(value, 1, 100000000, number)) return kRefusals.refuse(option, value, "takes a whole number from 1 to 100000000");
            options.leaveAt = static_cast<std::uint32_t>(number);
        } else if (std::strcmp(option, "--timeout") == 0) {
            // At most 86400 seconds, one day.
            if (!parseWholeNumber(value, 1, 86400, number)) return kRefusals.refuse(option, value, "takes a whole number of seconds from 1 to 86400");
            options.timeout = static_cast<double>(number);
        } else {
            return kRefusals.usageError("unknown option", shownValue(option).c_str());
        }
    }
    if (!addressGiven) return kRefusals.usageError("no server given:", "ADDRESS");
    // Checked only after the loop, because --ca may come before the address.
    if (options.caPath && !options.server.secure) return kRefusals.usageError("--ca goes with", "a wss:// address");
    if (!requestGiven) return kRefusals.usageError("no request given:", "--open, --join CODE or --quick");
    if (options.computer && options.scriptPath) return kRefusals.usageError("either --script or --computer, not", "both");
    // A join with a token becomes a come-back that keeps both values: "--join CODE --token
    // 0123456789abcdef" leaves options.code and options.token set and the request ComeBack.
    if (tokenGiven) {
        if (options.request != online::MatchClient::Request::JoinRoom) return kRefusals.usageError("--token goes with", "--join CODE");
        options.request = online::MatchClient::Request::ComeBack;
    }
    return Request::Run;
}

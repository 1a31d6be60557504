/*
 * Turns volley-fuzz's argument list into a FuzzCommandLine. readFuzzCommandLine first sets the
 * default tick count. An OptionReader then walks the arguments left to right: flags set their
 * field at once, and each valued option is recorded in a set, so a repeat, or a clash between
 * --ticks and --game-hours, is refused before readSeed, readTicks or readGameHours parses the
 * value. Every refusal goes through refuse, which adds the usage to standard error. Only a cleanly
 * read run gets fillDefaults, which picks a random seed and names the failure script after it.
 */
#include "fuzz/fuzz_command_line.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "cli/command_line.h"
#include "core/tick_rate.h"

namespace {

const char* const kProgram = "volley-fuzz";
// A million hours of game time, a longer run than anyone will wait for, keeps
// every count of ticks far inside a long.
const double kMostGameHours = 1e6;
// The hour bound converted to ticks: a million hours times 3600 seconds, truncated, times the
// timer's ticks a second. readTicks uses it as the top of --ticks's range, and the help text
// prints it.
const std::uint64_t kMostTicks = static_cast<std::uint64_t>(kMostGameHours * kSecondsPerHour) * kTicksPerSecond;

const char* const kUsage =
    "usage: %s [--seed N] [--ticks N | --game-hours H] [--draw] [--steady] [--script FILE]\n"
    "          [--failure-script FILE] [--final-trace] [--list] [--help]\n";

// Returns Refused so that callers can pass the result straight up; the usage line follows the
// reason.
Request refuse(const char* option, const char* value, const char* reason) {
    refuseValue(kProgram, option, value, reason);
    std::fprintf(stderr, kUsage, kProgram);
    return Request::Refused;
}

// Digits with at most one point among them: no sign, exponent, space or
// spelled-out infinity.
bool parseGameHours(const char* text, double& hours) {
    // Counts points while rejecting any other non-digit, so "1.5" passes and "1.5.2", "-1" and
    // "1e3" fail.
    int points = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '.') ++points;
        else if (*c < '0' || *c > '9') return false;
    }
    // An empty text or a lone point holds no digit at all, so both are refused; ".5" and "5."
    // pass.
    if (points > 1 || std::strcmp(text, ".") == 0 || *text == '\0') return false;
    // After the scan the whole text is a plain decimal, so strtod reads all of it and its end
    // pointer is not needed.
    hours = std::strtod(text, nullptr);
    // Anything above a million hours is refused; zero is allowed.
    return hours <= kMostGameHours;
}

bool is(const char* option, const char* name) { return std::strcmp(option, name) == 0; }

// Only these five names take the next argument as their value; any other name that is not one of
// the four flags is an unknown option.
bool takesValue(const char* option) {
    for (const char* valued : {"--seed", "--ticks", "--game-hours", "--script", "--failure-script"}) {
        if (is(option, valued)) return true;
    }
    return false;
}

Request readSeed(const char* value, FuzzCommandLine& options) {
    // The range given spans every uint64 value, so only the form of the text can be refused.
    if (!parseWholeNumber(value, 0, UINT64_MAX, options.run.seed)) {
        return refuse("--seed", value, "a seed is a whole number from 0 to 18446744073709551615");
    }
    // Marks the seed as given so that fillDefaults keeps it, even when it is 0.
    options.seeded = true;
    return Request::Run;
}

Request readTicks(const char* value, FuzzCommandLine& options) {
    std::uint64_t ticks = 0;
    if (!parseWholeNumber(value, 0, kMostTicks, ticks)) {
        // The reason is built at run time because the bound is computed, and the string lives
        // until refuse has read its c_str.
        const std::string reason = "a count of ticks is a whole number from 0 to " + std::to_string(kMostTicks);
        return refuse("--ticks", value, reason.c_str());
    }
    // The value was already bounded by kMostTicks before this cast.
    options.run.ticks = static_cast<long>(ticks);
    return Request::Run;
}

Request readGameHours(const char* value, FuzzCommandLine& options) {
    double hours = 0.0;
    if (!parseGameHours(value, hours)) {
        return refuse("--game-hours", value, "game hours are a plain decimal from 0 to 1000000");
    }
    // Truncates toward zero: 0.5 hours is 1800 seconds times kTicksPerSecond ticks, and any
    // fraction of a tick is dropped.
    options.run.ticks = static_cast<long>(hours * kSecondsPerHour * kTicksPerSecond);
    return Request::Run;
}

// Reads the options in order, refusing one given twice or in conflict with
// another.
class OptionReader {
public:
    OptionReader(int argc, char** argv) : argc(argc), argv(argv) {}

    Request read(FuzzCommandLine& options);

private:
    Request readValued(const char* option, const char* value, FuzzCommandLine& options);

    int argc;
    char** argv;
    std::set<std::string> given;  // the options with values met so far
};

Request OptionReader::read(FuzzCommandLine& options) {
    // Checked before the loop, so a help request returns Help without any other argument being
    // judged.
    if (asksForHelp(argc, argv)) return Request::Help;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        // The four flags may be repeated without refusal; only valued options enter `given`.
        if (is(option, "--draw")) {
            options.run.painting = FramePainting::Paint;
        } else if (is(option, "--steady")) {
            options.run.lengths = TickLengths::Steady;
        } else if (is(option, "--final-trace")) {
            options.finalTrace = true;
        } else if (is(option, "--list")) {
            options.list = true;
        } else if (!takesValue(option)) {
            return refuse("unknown option", option, "see --help");
        } else if (i + 1 == argc) {
            std::fprintf(stderr, "%s: %s needs a value\n", kProgram, option);
            std::fprintf(stderr, kUsage, kProgram);
            return Request::Refused;
        } else {
            // The pre-increment uses up the value, so the loop resumes at the argument after it; a
            // value that looks like an option, as in "--seed --draw", is still taken as the value
            // and judged by readValued.
            const Request request = readValued(option, argv[++i], options);
            if (request != Request::Run) return request;
        }
    }
    return Request::Run;
}

Request OptionReader::readValued(const char* option, const char* value, FuzzCommandLine& options) {
    // insert gives false in .second when the name is already present, so the second occurrence is
    // refused, with its own value shown.
    if (!given.insert(option).second) return refuse(option, value, "given twice");
    // Checked after the insert, so whichever of the two options comes second is the one refused.
    if (given.count("--ticks") && given.count("--game-hours")) {
        return refuse(option, value, "--ticks and --game-hours both give the length of the run; give one");
    }
    if (is(option, "--seed")) return readSeed(value, options);
    if (is(option, "--ticks")) return readTicks(value, options);
    if (is(option, "--game-hours")) return readGameHours(value, options);
    (is(option, "--script") ? options.scriptPath : options.failureScriptPath) = value;
    return Request::Run;
}

// A random seed unless one was given, and the failure script named after it.
void fillDefaults(FuzzCommandLine& options) {
    if (!options.seeded) {
        // Each draw is an unsigned int; the first is shifted into the high 32 bits and the second
        // is ORed into the low ones.
        options.run.seed = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
    }
    if (options.failureScriptPath.empty()) {
        // With seed 42 this names volley-fuzz-42.keys, in the working folder.
        options.failureScriptPath = "volley-fuzz-" + std::to_string(options.run.seed) + ".keys";
    }
}

}  // namespace

void printFuzzHelp() {
    std::printf(kUsage, kProgram);
    std::printf("Random play through the game's own tick logic with no window, every rule of the\n"
                "game checked after every tick. Run it in a folder holding the game's data files.\n"
                "  --seed N        the run's seed, 0 to 18446744073709551615 (random unless given)\n"
                "  --ticks N       N ticks, 0 to %" PRIu64 " (%ld unless given)\n"
                "  --game-hours H  H hours of ticks at the timer's %d a second, 0 to %.0f\n"
                "  --draw          paint every frame; keys 3 and 4 join the random keys\n"
                "  --steady        ticks of 1/120 s or within 1%% of it only (no stalls, zero\n"
                "                  or tiny ticks), so that game time is ticks over 120\n"
                "  --script FILE   write the ticks played as a volley-replay script\n"
                "  --failure-script FILE  where a run that breaks a rule writes its ticks\n"
                "                  (volley-fuzz-SEED.keys unless given)\n"
                "  --final-trace   print the world after the last tick as volley-replay --trace does\n"
                "  --list          print the invariants and the rules they follow from\n"
                "  --help          print this and exit\n",
                kMostTicks, kDefaultFuzzTicks, kTicksPerSecond, kMostGameHours);
}

Request readFuzzCommandLine(int argc, char** argv, FuzzCommandLine& options) {
    // Set before the options are read, so that --ticks or --game-hours can replace it.
    options.run.ticks = kDefaultFuzzTicks;
    const Request request = OptionReader(argc, argv).read(options);
    // Defaults are filled only on Run, so a refused or help request leaves the seed and the
    // failure script unset.
    if (request == Request::Run) fillDefaults(options);
    return request;
}

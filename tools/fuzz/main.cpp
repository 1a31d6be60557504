// Plays random ticks through the game's own tick logic with no window and
// checks, after every tick, rules that must always hold:
//   volley-fuzz [--seed N] [--ticks N | --game-hours H] [--draw] [--steady] [--script FILE]
//               [--failure-script FILE] [--final-trace] [--list] [--help]
// Run it in a directory that holds the game's data files. Exits 0 when every
// tick kept every rule, 1 when one broke (the seed, the tick and a replay
// script are printed) or the world could not be built, 2 on a bad option.
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "app/standard_streams.h"
#include "app/startup.h"
#include "common/command_line.h"
#include "common/output_files.h"
#include "core/tick_rate.h"
#include "fuzz/fuzz_run.h"
#include "replay/replay_script.h"

namespace {

const char* const kProgram = "volley-fuzz";
const long kDefaultTicks = 100000;
const double kSecondsPerHour = 3600.0;
// A million hours of game time, a longer run than anyone will wait for, keeps
// every count of ticks far inside a long.
const double kMostGameHours = 1e6;
const std::uint64_t kMostTicks = static_cast<std::uint64_t>(kMostGameHours * kSecondsPerHour) * kTicksPerSecond;

struct Options {
    FuzzOptions run;
    std::string scriptPath;
    std::string failureScriptPath;
    bool finalTrace = false;
    bool list = false;
    bool seeded = false;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ScriptFile = std::unique_ptr<std::FILE, FileCloser>;

const char* const kUsage =
    "usage: %s [--seed N] [--ticks N | --game-hours H] [--draw] [--steady] [--script FILE]\n"
    "          [--failure-script FILE] [--final-trace] [--list] [--help]\n";

void printHelp() {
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
                kMostTicks, kDefaultTicks, kTicksPerSecond, kMostGameHours);
}

Request refuse(const char* option, const char* value, const char* reason) {
    refuseValue(kProgram, option, value, reason);
    std::fprintf(stderr, kUsage, kProgram);
    return Request::Refused;
}

// Digits with at most one point among them: no sign, exponent, space or
// spelled-out infinity.
bool parseGameHours(const char* text, double& hours) {
    int points = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '.') ++points;
        else if (*c < '0' || *c > '9') return false;
    }
    if (points > 1 || std::strcmp(text, ".") == 0 || *text == '\0') return false;
    hours = std::strtod(text, nullptr);
    return hours <= kMostGameHours;
}

bool is(const char* option, const char* name) { return std::strcmp(option, name) == 0; }

bool takesValue(const char* option) {
    for (const char* valued : {"--seed", "--ticks", "--game-hours", "--script", "--failure-script"}) {
        if (is(option, valued)) return true;
    }
    return false;
}

Request readSeed(const char* value, Options& options) {
    if (!parseWholeNumber(value, 0, UINT64_MAX, options.run.seed)) {
        return refuse("--seed", value, "a seed is a whole number from 0 to 18446744073709551615");
    }
    options.seeded = true;
    return Request::Run;
}

Request readTicks(const char* value, Options& options) {
    std::uint64_t ticks = 0;
    if (!parseWholeNumber(value, 0, kMostTicks, ticks)) {
        const std::string reason = "a count of ticks is a whole number from 0 to " + std::to_string(kMostTicks);
        return refuse("--ticks", value, reason.c_str());
    }
    options.run.ticks = static_cast<long>(ticks);
    return Request::Run;
}

Request readGameHours(const char* value, Options& options) {
    double hours = 0.0;
    if (!parseGameHours(value, hours)) {
        return refuse("--game-hours", value, "game hours are a plain decimal from 0 to 1000000");
    }
    options.run.ticks = static_cast<long>(hours * kSecondsPerHour * kTicksPerSecond);
    return Request::Run;
}

// Reads the options in order, refusing one given twice or in conflict with
// another.
class OptionReader {
public:
    OptionReader(int argc, char** argv) : argc(argc), argv(argv) {}

    Request read(Options& options);

private:
    Request readValued(const char* option, const char* value, Options& options);

    int argc;
    char** argv;
    std::set<std::string> given;  // the options with values met so far
};

Request OptionReader::read(Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (isHelpOption(argv[i])) return Request::Help;
    }
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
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
            const Request request = readValued(option, argv[++i], options);
            if (request != Request::Run) return request;
        }
    }
    return Request::Run;
}

Request OptionReader::readValued(const char* option, const char* value, Options& options) {
    if (!given.insert(option).second) return refuse(option, value, "given twice");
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
void fillDefaults(Options& options) {
    if (!options.seeded) {
        options.run.seed = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
    }
    if (options.failureScriptPath.empty()) {
        options.failureScriptPath = "volley-fuzz-" + std::to_string(options.run.seed) + ".keys";
    }
}

void listInvariants() {
    for (const InvariantRule& rule : invariantRules()) std::printf("%-27s %s\n", rule.name, rule.rule);
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kibibytes on Linux
}

void printTotals(const Game& game, const FuzzTotals& totals, double wallSeconds) {
    std::fprintf(stderr,
                 "%s: ticks %ld (%ld held Escape), game time %.3f s (longest tick %.6g s), "
                 "wall time %.3f s, score %d:%d, points %ld, hits %ld, most live hit words %d, "
                 "longest rally %ld ticks, peak resident size %ld KiB\n",
                 kProgram, totals.ticks, totals.escapes, totals.gameSeconds, totals.longestTick,
                 wallSeconds, game.players[0]->score, game.players[1]->score, totals.points,
                 totals.hits, totals.mostLiveWords, totals.longestRally, peakResidentKiB());
}

bool writeScript(const Options& options, const std::string& path, long ticks) {
    if (writeReplayScript(path, options.run.seed, tickKindsFor(options.run), ticks)) return true;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, path.c_str(),
                 openFailureReason(errno).c_str());
    return false;
}

// The run's script file, opened before the run so that a path it cannot be
// written to is refused at once instead of after hours of ticks.
bool openScript(const Options& options, ScriptFile& script) {
    if (options.scriptPath.empty()) return true;
    script.reset(openForWriting(options.scriptPath.c_str()));
    if (script) return true;
    refuseValue(kProgram, "--script", options.scriptPath.c_str(), openFailureReason(errno).c_str());
    return false;
}

bool writeRunScript(const Options& options, ScriptFile& script, long ticks) {
    if (!script) return true;
    bool written = writeReplayScript(script.get(), options.run.seed, tickKindsFor(options.run), ticks);
    written = std::fclose(script.release()) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, options.scriptPath.c_str(),
                     std::strerror(errno));
    }
    return written;
}

bool printFinalTrace(const Game& game, const FuzzTotals& totals) {
    std::printf("%s\n", traceLine(totals.ticks - totals.escapes, game).c_str());
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "%s: cannot write the final trace to standard output: %s\n", kProgram,
                 std::strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    if (!holdClosedStandardStreams(streams)) return 1;
    Options options;
    options.run.ticks = kDefaultTicks;
    int status = 0;
    if (doneReading(OptionReader(argc, argv).read(options), printHelp, status)) return status;
    if (options.list) {
        listInvariants();
        return 0;
    }
    fillDefaults(options);
    ScriptFile script;
    if (!openScript(options, script)) return 2;
    std::fprintf(stderr,
                 "%s: seed %" PRIu64 ", %ld ticks (%.3g h at %d ticks a second), painting %s, %s tick "
                 "lengths\n",
                 kProgram, options.run.seed, options.run.ticks,
                 options.run.ticks / (kSecondsPerHour * kTicksPerSecond), kTicksPerSecond,
                 options.run.painting == FramePainting::Paint ? "on" : "off",
                 options.run.lengths == TickLengths::Steady ? "steady" : "mixed");
    Stage stage;
    if (!startStage(Screen::Headless, kProgram, stage)) return 1;
    Game& game = *stage.game;

    FuzzTotals totals;
    const auto wallStart = std::chrono::steady_clock::now();
    const std::optional<FuzzFailure> failure = runFuzz(game, options.run, totals);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;

    printTotals(game, totals, wall.count());
    bool written = !options.finalTrace || printFinalTrace(game, totals);
    written = writeRunScript(options, script, totals.ticks) && written;
    if (failure) {
        const bool scripted = writeScript(options, options.failureScriptPath, failure->tick);
        const std::string scriptPath = scripted ? options.failureScriptPath : "";
        std::fputs(describeFailure(options.run, *failure, scriptPath).c_str(), stderr);
        return 1;
    }
    return written ? 0 : 1;
}

// Plays random ticks through the game's own tick logic with no window and
// checks, after every tick, rules that must always hold:
//   volley-fuzz [--seed N] [--ticks N | --game-hours H] [--draw] [--steady] [--script FILE]
//               [--failure-script FILE] [--final-trace] [--list]
// Run it in a directory that holds the game's data files. Exits 0 when every
// tick kept every rule, 1 when one broke (the seed, the tick and a replay
// script are printed) or the world could not be built, 2 on a bad option.
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "app/startup.h"
#include "core/tick_rate.h"
#include "fuzz/fuzz_run.h"
#include "replay/replay_script.h"

namespace {

const char* const kProgram = "volley-fuzz";
const long kDefaultTicks = 100000;
const double kSecondsPerHour = 3600.0;

struct Options {
    FuzzOptions run;
    std::string scriptPath;
    std::string failureScriptPath;
    bool finalTrace = false;
    bool list = false;
};

void printUsage() {
    std::fprintf(stderr,
                 "usage: %s [--seed N] [--ticks N | --game-hours H] [--draw] [--steady] [--script FILE]\n"
                 "          [--failure-script FILE] [--final-trace] [--list]\n"
                 "  --game-hours H  H hours of ticks at the timer's 120 a second\n"
                 "  --draw          paint every frame; keys 3 and 4 join the random keys\n"
                 "  --steady        ticks of 1/120 s or within 1%% of it only (no stalls, zero\n"
                 "                  or tiny ticks), so that game time is ticks over 120\n"
                 "  --script FILE   write the ticks played as a volley-replay script\n"
                 "  --final-trace   print the world after the last tick as volley-replay --trace does\n"
                 "  --list          print the invariants and the rules they follow from\n",
                 kProgram);
}

bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

bool parseCount(const char* text, std::uint64_t& value) {
    if (*text == '-') return false;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

bool parseOptions(int argc, char** argv, Options& options) {
    bool seeded = false;
    options.run.ticks = kDefaultTicks;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::uint64_t count = 0;
        double hours = 0.0;
        if (std::strcmp(option, "--draw") == 0) {
            options.run.painting = FramePainting::Paint;
        } else if (std::strcmp(option, "--steady") == 0) {
            options.run.lengths = TickLengths::Steady;
        } else if (std::strcmp(option, "--final-trace") == 0) {
            options.finalTrace = true;
        } else if (std::strcmp(option, "--list") == 0) {
            options.list = true;
        } else if (std::strcmp(option, "--seed") == 0 && value && parseCount(value, count)) {
            options.run.seed = count;
            seeded = true;
            ++i;
        } else if (std::strcmp(option, "--ticks") == 0 && value && parseCount(value, count)) {
            options.run.ticks = static_cast<long>(count);
            ++i;
        } else if (std::strcmp(option, "--game-hours") == 0 && value && parseNumber(value, hours) &&
                   hours >= 0.0 && hours < 1e6) {
            options.run.ticks = static_cast<long>(hours * kSecondsPerHour * kTicksPerSecond);
            ++i;
        } else if (std::strcmp(option, "--script") == 0 && value) {
            options.scriptPath = value;
            ++i;
        } else if (std::strcmp(option, "--failure-script") == 0 && value) {
            options.failureScriptPath = value;
            ++i;
        } else {
            std::fprintf(stderr, "%s: bad option or value: %s\n", kProgram, option);
            printUsage();
            return false;
        }
    }
    if (!seeded) options.run.seed = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
    if (options.failureScriptPath.empty()) {
        options.failureScriptPath = "volley-fuzz-" + std::to_string(options.run.seed) + ".keys";
    }
    return true;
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
    std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    if (options.list) {
        listInvariants();
        return 0;
    }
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
    if (options.finalTrace) std::printf("%s\n", traceLine(totals.ticks - totals.escapes, game).c_str());
    bool written = options.scriptPath.empty() || writeScript(options, options.scriptPath, totals.ticks);
    if (failure) {
        const bool scripted = writeScript(options, options.failureScriptPath, failure->tick);
        const std::string scriptPath = scripted ? options.failureScriptPath : "";
        std::fputs(describeFailure(options.run, *failure, scriptPath).c_str(), stderr);
        return 1;
    }
    return written ? 0 : 1;
}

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
#include <cstring>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/output_files.h"
#include "core/tick_rate.h"
#include "fuzz/fuzz_command_line.h"
#include "fuzz/fuzz_run.h"
#include "replay/replay_script.h"
#include "startup/standard_streams.h"
#include "startup/startup.h"

namespace {

const char* const kProgram = "volley-fuzz";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ScriptFile = std::unique_ptr<std::FILE, FileCloser>;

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
                 wallSeconds, game.players[0].score, game.players[1].score, totals.points,
                 totals.hits, totals.mostLiveWords, totals.longestRally, peakResidentKiB());
}

bool writeScript(const FuzzCommandLine& options, const std::string& path, long ticks) {
    if (writeReplayScript(path, options.run.seed, tickKindsFor(options.run), ticks)) return true;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, path.c_str(),
                 openFailureReason(errno).c_str());
    return false;
}

// The run's script file, opened before the run so that a path it cannot be
// written to is refused at once instead of after hours of ticks.
bool openScript(const FuzzCommandLine& options, ScriptFile& script) {
    if (options.scriptPath.empty()) return true;
    script.reset(openForWriting(options.scriptPath.c_str()));
    if (script) return true;
    refuseValue(kProgram, "--script", options.scriptPath.c_str(), openFailureReason(errno).c_str());
    return false;
}

bool writeRunScript(const FuzzCommandLine& options, ScriptFile& script, long ticks) {
    if (!script) return true;
    bool written = writeReplayScript(script.get(), options.run.seed, tickKindsFor(options.run), ticks);
    written = std::fclose(script.release()) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, options.scriptPath.c_str(),
                     std::strerror(errno));
    }
    return written;
}

bool printFinalTrace(const Game& game, const Scenery& scenery, const FuzzTotals& totals) {
    std::printf("%s\n", traceLine(totals.ticks - totals.escapes, game, scenery.fadeRate).c_str());
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "%s: cannot write the final trace to standard output: %s\n", kProgram,
                 std::strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    if (!holdClosedStandardStreams(streams)) return 1;
    FuzzCommandLine options;
    int status = 0;
    if (doneReading(readFuzzCommandLine(argc, argv, options), printFuzzHelp, status)) return status;
    if (options.list) {
        listInvariants();
        return 0;
    }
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
    if (!startStage(kProgram, stage)) return 1;
    Game& game = *stage.game;

    FuzzTotals totals;
    const auto wallStart = std::chrono::steady_clock::now();
    const std::optional<FuzzFailure> failure = runFuzz(game, *stage.scenery, options.run, totals);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;

    printTotals(game, totals, wall.count());
    bool written = !options.finalTrace || printFinalTrace(game, *stage.scenery, totals);
    written = writeRunScript(options, script, totals.ticks) && written;
    if (failure) {
        const bool scripted = writeScript(options, options.failureScriptPath, failure->tick);
        const std::string scriptPath = scripted ? options.failureScriptPath : "";
        std::fputs(describeFailure(options.run, *failure, scriptPath).c_str(), stderr);
        return 1;
    }
    return written ? 0 : 1;
}

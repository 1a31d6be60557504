/*
 * Reads volley-replay's command line into ReplayOptions in one pass. valuesOf says how many
 * following words an option consumes, so a missing value is caught before it is read. Then the
 * rules between options are checked, and finally checkFiles probes or reads the named files and
 * folders, so a bad path is refused before the first tick rather than at it. Usage errors print
 * the problem and the usage line to standard error.
 */
#include "replay/replay_options.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "cli/output_files.h"
#include "replay/snapshot_file.h"

namespace {

const char* const kUsage =
    "[--trace | --checksums] [--load-state FILE] [--save-state N FILE]\n"
    "       [--draw [--frames DIR [--frame-every N]]] < script";

// Prints "volley-replay: PROBLEM WHAT", then the usage line.
Request usageError(const char* problem, const char* what) {
    std::fprintf(stderr, "%s: %s %s\nusage: %s %s\n", kReplayProgram, problem, what, kReplayProgram,
                 kUsage);
    return Request::Refused;
}

Request refuse(const char* option, const char* value, const char* reason) {
    refuseValue(kReplayProgram, option, value, reason);
    return Request::Refused;
}

// How many values an option takes.
int valuesOf(const char* option) {
    // Unknown options get 0 values, so they reach the unknown-option branch instead of a "no value
    // after" message.
    for (const char* one : {"--frames", "--frame-every", "--load-state"}) {
        if (std::strcmp(option, one) == 0) return 1;
    }
    return std::strcmp(option, "--save-state") == 0 ? 2 : 0;
}

// The files and folders named are checked before the first tick rather than
// found out at it: the frames' folder can be written to, the snapshot to save
// can be made (it is written only at its tick), the snapshot to load holds a world.
Request checkFiles(ReplayOptions& options, const char* loadPath) {
    // Order of the checks: frames folder, then the snapshot to load, then the snapshot to save.
    // The save file is only probed here, never created.
    if (options.framesDir) {
        const std::string problem = outputFolderProblem(options.framesDir);
        if (!problem.empty()) return refuse("--frames", options.framesDir, problem.c_str());
    }
    if (loadPath) {
        std::string problem;
        // An empty optional means failure, with the reason left in problem.
        options.startingWorld = readSnapshotFile(loadPath, problem);
        if (!options.startingWorld) return refuse("--load-state", loadPath, problem.c_str());
    }
    if (options.savePath) {
        const std::string problem = outputFileProblem(options.savePath);
        if (!problem.empty()) return refuse("--save-state", options.savePath, problem.c_str());
    }
    return Request::Run;
}

}  // namespace

void printReplayHelp() {
    std::printf("usage: %s %s\n"
                "Plays a key script, one tick a line (\"DT CODE CODE ...\"), through the game's own\n"
                "tick logic with no window. Run it in a folder holding the game's data files.\n"
                "  --trace              print the world after each tick\n"
                "  --checksums          print \"TICK CHECKSUM\" after each tick: the world's state's\n"
                "                       64-bit checksum, the same on every build\n"
                "  --load-state FILE    start from the world saved in FILE (its ticks are counted\n"
                "                       from 1 again; the trails' fade rate starts afresh)\n"
                "  --save-state N FILE  save the world after tick N into FILE\n"
                "  --draw               paint every frame on a memory canvas, as the window would\n"
                "  --frames DIR         also save each frame as DIR/frame-NNNNNN.png (DIR a folder\n"
                "                       it can write to)\n"
                "  --frame-every N      save only every Nth frame\n"
                "  --help               print this and exit\n",
                kReplayProgram, kUsage);
}

Request parseReplayOptions(int argc, char** argv, ReplayOptions& options) {
    // Help wins before any other word is looked at.
    if (asksForHelp(argc, argv)) return Request::Help;
    const char* loadPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        // Refuses when fewer words remain than the option takes: "--save-state 5" as the last two
        // words gives 1 + 2 >= 3 when argc is 3.
        if (i + valuesOf(option) >= argc) return usageError("no value after", option);
        std::uint64_t number = 0;
        if (std::strcmp(option, "--trace") == 0) {
            options.trace = true;
        } else if (std::strcmp(option, "--checksums") == 0) {
            options.checksums = true;
        } else if (std::strcmp(option, "--draw") == 0) {
            options.draw = true;
        } else if (std::strcmp(option, "--frames") == 0) {
            options.framesDir = argv[++i];
        } else if (std::strcmp(option, "--frame-every") == 0) {
            // Bounded by LONG_MAX, so the cast to long below always fits.
            if (!parseWholeNumber(argv[++i], 1, LONG_MAX, number)) {
                return refuse(option, argv[i], "takes a whole number from 1 to 9223372036854775807");
            }
            options.frameEvery = static_cast<long>(number);
        } else if (std::strcmp(option, "--load-state") == 0) {
            loadPath = argv[++i];
        } else if (std::strcmp(option, "--save-state") == 0) {
            if (!parseWholeNumber(argv[++i], 1, LONG_MAX, number)) {
                return refuse(option, argv[i], "takes a tick from 1 to 9223372036854775807");
            }
            options.saveAfter = static_cast<long>(number);
            // --save-state's second word, the file, follows the tick.
            options.savePath = argv[++i];
        } else {
            return usageError("unknown option", shownValue(option).c_str());
        }
    }
    // Checked after the loop, so these rules hold whatever order the options came in.
    if (options.trace && options.checksums) return usageError("--trace and --checksums:", "one or the other");
    if (options.framesDir && !options.draw) return usageError("--frames needs", "--draw");
    // A frameEvery of 0 can only mean the option was not given, since parsing requires at least 1.
    if (options.frameEvery && !options.framesDir) return usageError("--frame-every needs", "--frames");
    // Defaults to every frame, and ensures frameEvery is never 0 when it is later used as a
    // divisor.
    if (!options.frameEvery) options.frameEvery = 1;
    return checkFiles(options, loadPath);
}

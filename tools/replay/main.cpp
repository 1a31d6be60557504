// Plays a key script through the game's own tick logic with no window:
//   volley-replay [--trace] [--draw [--frames DIR [--frame-every N]]] < script
// Each script line is one tick, "DT CODE CODE ...". Run it in a directory
// that holds the game's data files.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <allegro5/allegro.h>
#include <unistd.h>

#include "app/standard_streams.h"
#include "app/startup.h"
#include "app/tick.h"
#include "common/command_line.h"
#include "common/output_files.h"
#include "drawing/frame_canvas.h"
#include "replay/frame_file.h"
#include "replay/replay_script.h"
#include "replay/script_reader.h"
#include "replay/script_ticks.h"

namespace {

const char* const kProgram = "volley-replay";
const char* const kUsage = "[--trace] [--draw [--frames DIR [--frame-every N]]] < script";

struct Options {
    bool trace = false;
    bool draw = false;
    const char* framesDir = nullptr;  // write the frames here when set
    long frameEvery = 0;              // keep every Nth frame; 0 when not given
};

void printHelp() {
    std::printf("usage: %s %s\n"
                "Plays a key script, one tick a line (\"DT CODE CODE ...\"), through the game's own\n"
                "tick logic with no window. Run it in a folder holding the game's data files.\n"
                "  --trace          print the world after each tick\n"
                "  --draw           paint every frame on a memory canvas, as the window would\n"
                "  --frames DIR     also save each frame as DIR/frame-NNNNNN.png (DIR a folder it\n                   can write to)\n"
                "  --frame-every N  save only every Nth frame\n"
                "  --help           print this and exit\n",
                kProgram, kUsage);
}

Request usageError(const char* problem, const char* what) {
    std::fprintf(stderr, "%s: %s %s\nusage: %s %s\n", kProgram, problem, what, kProgram, kUsage);
    return Request::Refused;
}

Request refuse(const char* option, const char* value, const char* reason) {
    refuseValue(kProgram, option, value, reason);
    return Request::Refused;
}

// The frames go to a folder that exists and can be written, checked before
// the first tick rather than found out at it.
Request checkFramesFolder(const char* folder) {
    const std::string problem = outputFolderProblem(folder);
    return problem.empty() ? Request::Run : refuse("--frames", folder, problem.c_str());
}

Request parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (isHelpOption(argv[i])) return Request::Help;
    }
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const bool takesValue =
            std::strcmp(option, "--frames") == 0 || std::strcmp(option, "--frame-every") == 0;
        if (takesValue && i + 1 == argc) return usageError("no value after", option);
        std::uint64_t every = 0;
        if (std::strcmp(option, "--trace") == 0) {
            options.trace = true;
        } else if (std::strcmp(option, "--draw") == 0) {
            options.draw = true;
        } else if (std::strcmp(option, "--frames") == 0) {
            options.framesDir = argv[++i];
        } else if (std::strcmp(option, "--frame-every") == 0) {
            if (!parseWholeNumber(argv[++i], 1, LONG_MAX, every)) {
                return refuse(option, argv[i], "takes a whole number from 1 to 9223372036854775807");
            }
            options.frameEvery = static_cast<long>(every);
        } else {
            return usageError("unknown option", shownValue(option).c_str());
        }
    }
    if (options.framesDir && !options.draw) return usageError("--frames needs", "--draw");
    if (options.frameEvery && !options.framesDir) return usageError("--frame-every needs", "--frames");
    if (!options.frameEvery) options.frameEvery = 1;
    return options.framesDir ? checkFramesFolder(options.framesDir) : Request::Run;
}

// Trace lines gather here and leave in large writes.
class TraceWriter {
public:
    void add(long tick, const Game& game) {
        formatter.append(pending, tick, game);
        pending += '\n';
        if (pending.size() >= kFlushBytes) flush();
    }
    // False once any write has failed.
    bool flush() {
        written = written && std::fwrite(pending.data(), 1, pending.size(), stdout) == pending.size();
        pending.clear();
        return written;
    }

private:
    static constexpr std::size_t kFlushBytes = 1 << 16;
    TraceFormatter formatter;
    std::string pending;
    bool written = true;
};

// Saves the frame canvas as DIR/frame-NNNNNN.png, NNNNNN the tick.
bool saveFrame(const Options& options, long tick) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06ld.png", tick);
    const std::string path = options.framesDir + std::string(name);
    if (saveOpaqueFrame(drawing::frameCanvas(), path.c_str())) return true;
    std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
    return false;
}

int reportBadLine(const ScriptLine& line) {
    if (line.tooLong) {
        std::fprintf(stderr, "%s: line %ld is longer than %zu bytes: %s\n", kProgram, line.number,
                     kLongestScriptLine, quoteScriptLine(line.text).c_str());
    } else {
        std::fprintf(stderr,
                     "%s: line %ld is not \"DT CODE ...\" (DT a decimal from 0 to %.0f without a "
                     "minus sign, codes whole numbers, no NUL byte): %s\n",
                     kProgram, line.number, kLongestReplayTick, quoteScriptLine(line.text).c_str());
    }
    return 2;
}

struct RunTotals {
    long ticks = 0;
    double gameSeconds = 0.0;
};

// Returns the exit status: 0 at the end of input or on Escape, 2 on a bad
// line, 1 when the script cannot be read or the output cannot be written.
int replay(Game& game, const Options& options, RunTotals& totals, TraceWriter& trace) {
    ScriptTicks ticks(STDIN_FILENO);
    KeyList keyList;
    const KeyDown keyDown = [&ticks](int code) { return ticks.keys().isDown(code); };
    const FramePainting painting = options.draw ? FramePainting::Paint : FramePainting::Skip;
    for (;;) {
        switch (ticks.next()) {
            case ScriptTicks::Next::Malformed:
                return reportBadLine(ticks.line());
            case ScriptTicks::Next::End:
                if (ticks.readError() == 0) return 0;
                std::fprintf(stderr, "%s: cannot read the script: %s\n", kProgram,
                             std::strerror(ticks.readError()));
                return 1;
            case ScriptTicks::Next::Tick:
                break;
        }
        if (runTick(game, keyList, keyDown, ticks.dt(), painting) == TickEnd::Quit) return 0;
        ++totals.ticks;
        totals.gameSeconds += ticks.dt();
        if (options.trace) trace.add(totals.ticks, game);
        if (options.framesDir && totals.ticks % options.frameEvery == 0 &&
            !saveFrame(options, totals.ticks)) {
            return 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    if (!holdClosedStandardStreams(streams)) return 1;
    Options options;
    int status = 0;
    if (doneReading(parseOptions(argc, argv, options), printHelp, status)) return status;
    if (streams.inputClosed) {
        std::fprintf(stderr, "%s: no script to read: standard input is closed\n", kProgram);
        return 1;
    }
    Stage stage;
    if (!startStage(Screen::Headless, kProgram, stage)) return 1;
    Game& game = *stage.game;

    RunTotals totals;
    TraceWriter trace;
    const double wallStart = al_get_time();
    status = replay(game, options, totals, trace);
    const double wallSeconds = al_get_time() - wallStart;
    if (!trace.flush() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the trace to standard output\n", kProgram);
        if (status == 0) status = 1;
    }
    std::fprintf(stderr, "ticks %ld, game seconds %.3f, wall seconds %.3f, ticks per second %.0f, score %d:%d\n",
                 totals.ticks, totals.gameSeconds, wallSeconds,
                 wallSeconds > 0 ? totals.ticks / wallSeconds : 0.0, game.players[0]->score,
                 game.players[1]->score);
    return status;
}

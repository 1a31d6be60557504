// Plays a key script through the game's own tick logic with no window:
//   volley-replay [--trace | --checksums] [--load-state FILE] [--save-state N FILE]
//                 [--draw [--frames DIR [--frame-every N]]] < script
// Each script line is one tick, "DT CODE CODE ...". Run it in a directory
// that holds the game's data files.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <allegro5/allegro.h>
#include <unistd.h>

#include "cli/command_line.h"
#include "cli/output_files.h"
#include "drawing/frame_canvas.h"
#include "replay/frame_file.h"
#include "replay/replay_options.h"
#include "replay/replay_script.h"
#include "replay/script_reader.h"
#include "replay/script_ticks.h"
#include "replay/snapshot_file.h"
#include "startup/standard_streams.h"
#include "startup/startup.h"
#include "tick/tick.h"
#include "world/snapshot.h"

namespace {

const char* const kProgram = kReplayProgram;

// Trace and checksum lines gather here and leave in large writes.
class LineWriter {
public:
    void trace(long tick, const Game& game, int fadeRate) {
        formatter.append(pending, tick, game, fadeRate);
        endLine();
    }
    void checksum(long tick, const Game& game) {
        char line[48];
        const int length = std::snprintf(line, sizeof line, "%ld %016" PRIx64, tick, snapshotChecksum(game));
        pending.append(line, static_cast<std::size_t>(length));
        endLine();
    }
    // False once any write has failed.
    bool flush() {
        written = written && std::fwrite(pending.data(), 1, pending.size(), stdout) == pending.size();
        pending.clear();
        return written;
    }

private:
    void endLine() {
        pending += '\n';
        if (pending.size() >= kFlushBytes) flush();
    }

    static constexpr std::size_t kFlushBytes = 1 << 16;
    TraceFormatter formatter;
    std::string pending;
    bool written = true;
};

// Saves the frame canvas as DIR/frame-NNNNNN.png, NNNNNN the tick.
bool saveFrame(const ReplayOptions& options, long tick) {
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

// The snapshot's file is made or emptied only now: a run that ends before
// the tick leaves an existing file as it was.
bool saveSnapshot(ReplayOptions& options, const Game& game) {
    std::FILE* file = openForWriting(options.savePath);
    if (!file) {
        std::fprintf(stderr, "%s: cannot write the snapshot to %s: %s\n", kProgram, options.savePath,
                     openFailureReason(errno).c_str());
        return false;
    }
    if (!writeSnapshotFile(file, game)) {
        std::fprintf(stderr, "%s: cannot write the snapshot to %s\n", kProgram, options.savePath);
        return false;
    }
    options.saved = true;
    return true;
}

// After the tick, what the options ask for: its trace or checksum line, its
// frame, the snapshot. False, after a message, when a file cannot be written.
bool recordTick(const Game& game, const Scenery& scenery, ReplayOptions& options, long tick,
                LineWriter& lines) {
    if (options.trace) lines.trace(tick, game, scenery.fadeRate);
    if (options.checksums) lines.checksum(tick, game);
    if (options.framesDir && tick % options.frameEvery == 0 && !saveFrame(options, tick)) return false;
    if (tick == options.saveAfter) return saveSnapshot(options, game);
    return true;
}

// Returns the exit status: 0 at the end of input or on Escape, 2 on a bad
// line, 1 when the script cannot be read or the output cannot be written.
int replay(Game& game, Scenery& scenery, ReplayOptions& options, RunTotals& totals,
           LineWriter& lines) {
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
        if (runTick(game, scenery, keyList, keyDown, ticks.dt(), painting) == TickEnd::Quit) return 0;
        ++totals.ticks;
        totals.gameSeconds += ticks.dt();
        if (!recordTick(game, scenery, options, totals.ticks, lines)) return 1;
    }
}

// A snapshot asked for after a tick the run never reached is a failed run.
int checkSaved(const ReplayOptions& options, const RunTotals& totals, int status) {
    if (status != 0 || !options.savePath || options.saved) return status;
    std::fprintf(stderr, "%s: the run ended after tick %ld, before tick %ld: no snapshot in %s\n",
                 kProgram, totals.ticks, options.saveAfter, options.savePath);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    if (!holdClosedStandardStreams(streams)) return 1;
    ReplayOptions options;
    int status = 0;
    if (doneReading(parseReplayOptions(argc, argv, options), printReplayHelp, status)) return status;
    if (streams.inputClosed) {
        std::fprintf(stderr, "%s: no script to read: standard input is closed\n", kProgram);
        return 1;
    }
    Stage stage;
    if (!startStage(Screen::Headless, kProgram, stage)) return 1;
    Game& game = *stage.game;
    if (options.startingWorld) game = *options.startingWorld;

    RunTotals totals;
    LineWriter lines;
    const double wallStart = al_get_time();
    status = checkSaved(options, totals, replay(game, *stage.scenery, options, totals, lines));
    const double wallSeconds = al_get_time() - wallStart;
    if (!lines.flush() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the trace to standard output\n", kProgram);
        if (status == 0) status = 1;
    }
    std::fprintf(stderr, "ticks %ld, game seconds %.3f, wall seconds %.3f, ticks per second %.0f, score %d:%d\n",
                 totals.ticks, totals.gameSeconds, wallSeconds,
                 wallSeconds > 0 ? totals.ticks / wallSeconds : 0.0, game.players[0].score,
                 game.players[1].score);
    return status;
}

// Plays a key script through the game's own tick logic with no window:
//   volley-replay [--trace] [--draw] < script
// Each script line is one tick, "DT CODE CODE ...". Run it in a directory
// that holds the game's data files.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unordered_set>

#include <allegro5/allegro.h>

#include "app/startup.h"
#include "app/tick.h"
#include "replay/replay_script.h"

namespace {

const char* const kProgram = "volley-replay";

struct Options {
    bool trace = false;
    bool draw = false;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            options.trace = true;
        } else if (std::strcmp(argv[i], "--draw") == 0) {
            options.draw = true;
        } else {
            std::fprintf(stderr, "%s: unknown option %s\nusage: %s [--trace] [--draw] < script\n",
                         kProgram, argv[i], kProgram);
            return false;
        }
    }
    return true;
}

struct RunTotals {
    long ticks = 0;
    double gameSeconds = 0.0;
};

// Returns the exit status: 0 at the end of input or on Escape, 2 on a bad line.
int replay(Game& game, const Options& options, RunTotals& totals) {
    KeyList keyList;
    std::unordered_set<int> held;
    const KeyDown keyDown = [&held](int code) { return held.count(code) != 0; };
    const FramePainting painting = options.draw ? FramePainting::Paint : FramePainting::Skip;
    std::string line;
    for (long lineNumber = 1; std::getline(std::cin, line); ++lineNumber) {
        ReplayTick tick;
        const ReplayLine kind = parseReplayLine(line, tick);
        if (kind == ReplayLine::Skip) continue;
        if (kind == ReplayLine::Malformed) {
            std::fprintf(stderr,
                         "%s: line %ld is not \"DT CODE ...\" (DT a finite decimal >= 0, codes whole "
                         "numbers): %s\n",
                         kProgram, lineNumber, line.c_str());
            return 2;
        }
        held.clear();
        held.insert(tick.heldKeys.begin(), tick.heldKeys.end());
        if (runTick(game, keyList, keyDown, tick.dt, painting) == TickEnd::Quit) return 0;
        ++totals.ticks;
        totals.gameSeconds += tick.dt;
        if (options.trace) std::printf("%s\n", traceLine(totals.ticks, game).c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    Stage stage;
    if (!startStage(Screen::Headless, kProgram, stage)) return 1;
    Game& game = *stage.game;

    RunTotals totals;
    const double wallStart = al_get_time();
    const int status = replay(game, options, totals);
    const double wallSeconds = al_get_time() - wallStart;
    std::fflush(stdout);
    std::fprintf(stderr, "ticks %ld, game seconds %.3f, wall seconds %.3f, ticks per second %.0f, score %d:%d\n",
                 totals.ticks, totals.gameSeconds, wallSeconds,
                 wallSeconds > 0 ? totals.ticks / wallSeconds : 0.0, game.players[0]->score,
                 game.players[1]->score);
    return status;
}

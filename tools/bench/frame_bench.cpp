// Measures what one tick costs in the real window: volley-frame-bench [TICKS]
// Both players are handed to the computer and ticks of 1/120 s run back to
// back (no timer), timing the tick logic with its frame and the present.
// Run it in a run directory, on an X display (Xvfb will do).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <allegro5/allegro.h>

#include "cli/command_line.h"
#include "core/tick_rate.h"
#include "devices/window.h"
#include "drawing/drawing_state.h"
#include "startup/standard_streams.h"
#include "startup/startup.h"
#include "tick/tick.h"

namespace {

const char* const kProgram = "volley-frame-bench";
const char* const kUsage = "usage: %s [TICKS]\n";
const long kDefaultTicks = 1200;
// Over an hour of ticks at the window's full speed, and timing tables of 8 MB.
const std::uint64_t kMostTicks = 1000000;

// Each tick pushes one entry to both vectors, so index i in tick and present is the same tick,
// which is what main relies on when it adds them pairwise.
struct Timings {
    std::vector<double> tick;
    std::vector<double> present;
};

// Samples arrive by value, so sorting here leaves the caller's vectors in tick order. The vector
// must be non-empty, which readTicks ensures with its minimum of one tick. Percentiles take the
// sorted index share × (n − 1), rounded down: with 1200 samples, p95 reads index 1139 and the
// median reads index 599.
void report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    double sum = 0.0;
    for (double s : samples) sum += s;
    const auto at = [&samples](double share) { return samples[static_cast<size_t>(share * (samples.size() - 1))]; };
    std::printf("%-22s mean %6.3f ms  median %6.3f ms  p95 %6.3f ms  max %6.3f ms\n", what,
                1000 * sum / samples.size(), 1000 * at(0.5), 1000 * at(0.95), 1000 * samples.back());
}

void printHelp() {
    std::printf(kUsage, kProgram);
    std::printf("Times TICKS ticks (%ld unless given, at most %d) of the computer playing both\n"
                "sides in the real window: step and frame, copy and flip. Run it on an X display\n"
                "(Xvfb will do), in a folder holding the game's data files.\n",
                kDefaultTicks, static_cast<int>(kMostTicks));
}

// Returns Help, Refused or Run, and writes ticks only on Run. A single argument starting with "--"
// that is not a help option is refused as an unknown option rather than parsed as a number.
Request readTicks(int argc, char** argv, long& ticks) {
    if (argc > 1 && isHelpOption(argv[1])) return Request::Help;
    if (argc > 2 || (argc == 2 && std::strncmp(argv[1], "--", 2) == 0)) {
        std::fprintf(stderr, "%s: unknown option or extra argument %s\n", kProgram, argv[argc > 2 ? 2 : 1]);
        std::fprintf(stderr, kUsage, kProgram);
        return Request::Refused;
    }
    // With no argument, the default of 1200 ticks stands.
    std::uint64_t count = kDefaultTicks;
    if (argc == 2 && !parseWholeNumber(argv[1], 1, kMostTicks, count)) {
        refuseValue(kProgram, "TICKS", argv[1], "a count of ticks is a whole number from 1 to 1000000");
        return Request::Refused;
    }
    ticks = static_cast<long>(count);
    return Request::Run;
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    if (!holdClosedStandardStreams(streams)) return 1;
    long ticks = 0;
    int status = 0;
    // Arguments are settled before the library or the window starts, so asking for help or giving
    // a bad count never opens a display.
    if (doneReading(readTicks(argc, argv, ticks), printHelp, status)) return status;
    Stage stage;
    if (!startLibrary(Screen::Window, kProgram) || !openWindowStage(openGameWindow(), kProgram, stage) ||
        !buildWorld(kProgram, stage)) {
        return 1;
    }
    drawing::setOpaqueWhite();
    Game& game = *stage.game;
    ALLEGRO_DISPLAY* display = stage.display;
    // With both sides played by the computer, the loop needs no input, so every key reads as up.
    game.leftComputer = game.rightComputer = true;

    KeyList keyList;
    const KeyDown noKeys = [](int) { return false; };
    Timings timings;
    // Ticks run back to back with no wait. Each tick's time is split at drawn into the logic and
    // frame part and the present part.
    for (long i = 0; i < ticks; ++i) {
        const double start = al_get_time();
        runTick(game, *stage.scenery, keyList, noKeys, kTickSeconds);
        const double drawn = al_get_time();
        presentFrame(display);
        const double presented = al_get_time();
        timings.tick.push_back(drawn - start);
        timings.present.push_back(presented - drawn);
    }
    // The whole-tick figures sum each tick's two parts before sorting, so its median is not the
    // sum of the other two medians.
    std::vector<double> total(timings.tick.size());
    for (size_t i = 0; i < total.size(); ++i) total[i] = timings.tick[i] + timings.present[i];
    // The budget is one tick's length: 1/120 s prints as 8.333 ms.
    std::printf("%ld ticks, budget %.3f ms a tick, score %d:%d\n", ticks, 1000 * kTickSeconds,
                game.players[0].score, game.players[1].score);
    report("step + frame", timings.tick);
    report("copy + flip", timings.present);
    report("whole tick", total);
    return 0;
}

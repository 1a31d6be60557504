// Measures what one tick costs in the real window: volley-frame-bench [TICKS]
// Both players are handed to the computer and ticks of 1/120 s run back to
// back (no timer), timing the tick logic with its frame and the present.
// Run it in a run directory, on an X display (Xvfb will do).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <allegro5/allegro.h>

#include "app/startup.h"
#include "app/tick.h"
#include "app/window.h"
#include "core/tick_rate.h"

namespace {

const char* const kProgram = "volley-frame-bench";

struct Timings {
    std::vector<double> tick;
    std::vector<double> present;
};

void report(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    double sum = 0.0;
    for (double s : samples) sum += s;
    const auto at = [&samples](double share) { return samples[static_cast<size_t>(share * (samples.size() - 1))]; };
    std::printf("%-22s mean %6.3f ms  median %6.3f ms  p95 %6.3f ms  max %6.3f ms\n", what,
                1000 * sum / samples.size(), 1000 * at(0.5), 1000 * at(0.95), 1000 * samples.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 1200;
    if (ticks <= 0) {
        std::fprintf(stderr, "usage: %s [TICKS] (on an X display, in a run directory)\n", kProgram);
        return 2;
    }
    Stage stage;
    if (!startStage(Screen::Window, kProgram, stage)) return 1;
    Game& game = *stage.game;
    ALLEGRO_DISPLAY* display = stage.display;
    game.leftComputer = game.rightComputer = true;

    KeyList keyList;
    const KeyDown noKeys = [](int) { return false; };
    Timings timings;
    for (int i = 0; i < ticks; ++i) {
        const double start = al_get_time();
        runTick(game, keyList, noKeys, kTickSeconds);
        const double drawn = al_get_time();
        presentFrame(display);
        const double presented = al_get_time();
        timings.tick.push_back(drawn - start);
        timings.present.push_back(presented - drawn);
    }
    std::vector<double> total(timings.tick.size());
    for (size_t i = 0; i < total.size(); ++i) total[i] = timings.tick[i] + timings.present[i];
    std::printf("%d ticks, budget %.3f ms a tick, score %d:%d\n", ticks, 1000 * kTickSeconds,
                game.players[0]->score, game.players[1]->score);
    report("step + frame", timings.tick);
    report("copy + flip", timings.present);
    report("whole tick", total);
    return 0;
}

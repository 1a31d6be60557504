// Times the drawing of each tick's frame over a key script:
//   volley-draw-bench < script     (--help prints this usage)
// Each tick runs as volley-replay --draw runs it, the world's step and then
// its frame, but only the frame is timed, in processor time of this thread,
// so that other programs on a shared machine count as little as they can.
// Prints the median, the 99th percentile and the mean. Run it in a run
// directory.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "replay/script_ticks.h"
#include "startup/startup.h"
#include "tick/tick.h"

namespace {

const char* const kProgram = "volley-draw-bench";
const char* const kUsage = "usage: %s < script\n";

double threadMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double percentile(const std::vector<double>& sorted, double share) {
    return sorted[static_cast<size_t>(share * static_cast<double>(sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(kUsage, kProgram);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "%s: takes no arguments, not %s\n", kProgram, argv[1]);
        std::fprintf(stderr, kUsage, kProgram);
        return 2;
    }
    Stage stage;
    if (!startStage(kProgram, stage)) return 1;
    Game& game = *stage.game;
    Scenery& scenery = *stage.scenery;
    ScriptTicks ticks(STDIN_FILENO);
    KeyList keyList;
    const KeyDown keyDown = [&ticks](int code) { return ticks.keys().isDown(code); };
    std::vector<double> frames;
    for (ScriptTicks::Next next; (next = ticks.next()) != ScriptTicks::Next::End;) {
        if (next == ScriptTicks::Next::Malformed) {
            std::fprintf(stderr, "%s: line %ld is not a tick\n", kProgram, ticks.line().number);
            return 2;
        }
        if (runTick(game, scenery, keyList, keyDown, ticks.dt(), FramePainting::Skip) == TickEnd::Quit) {
            break;
        }
        const double start = threadMilliseconds();
        scenery.draw(game, ticks.dt());
        frames.push_back(threadMilliseconds() - start);
    }
    if (frames.empty()) {
        std::fprintf(stderr, "%s: no ticks in the script\n", kProgram);
        return 2;
    }
    double sum = 0.0;
    for (double ms : frames) sum += ms;
    std::sort(frames.begin(), frames.end());
    std::printf("%zu frames, processor time: median %.3f ms, 99th percentile %.3f ms, mean %.3f ms\n", frames.size(),
                percentile(frames, 0.5), percentile(frames, 0.99), sum / static_cast<double>(frames.size()));
    return 0;
}

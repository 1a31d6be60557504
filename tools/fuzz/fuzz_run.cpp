/*
 * Drives a fuzz run and reports on it. runFuzz draws each tick's input from a TickSource built
 * from the seed and the tick kinds, copies the world, runs the shell's tick, reads the screen
 * numbers and hands the before/after view to the checker. addUp folds each tick into the totals.
 * writeReplayScript rebuilds the same input stream from a new TickSource with the same seed and
 * kinds, so it needs no record of the run. describeFailure turns a failure into the printed
 * message with replay instructions.
 */
#include "fuzz/fuzz_run.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include <allegro5/keycodes.h>

#include "cli/output_files.h"
#include "fuzz/screen_numbers.h"

namespace {

// Called for every tick, the failing one included, so the totals count that tick too.
void addUp(const TickView& tick, FuzzTotals& totals, long& ticksSincePoint) {
    ++totals.ticks;
    totals.gameSeconds += tick.input.dt;
    totals.longestTick = std::max(totals.longestTick, tick.input.dt);
    if (tick.input.holds(ALLEGRO_KEY_ESCAPE)) ++totals.escapes;
    // newWordCount can be negative in a broken tick; only gains count as hits.
    totals.hits += std::max(0, newWordCount(tick));
    totals.mostLiveWords = std::max(totals.mostLiveWords, static_cast<int>(tick.after.words.size()));
    const int points = tick.after.players[0].score + tick.after.players[1].score -
                       tick.before.players[0].score - tick.before.players[1].score;
    totals.points += points;
    // A tick with a point restarts the count at 0, and any other tick adds one, so longestRally is
    // the most ticks in a row without a point.
    ticksSincePoint = points != 0 ? 0 : ticksSincePoint + 1;
    totals.longestRally = std::max(totals.longestRally, ticksSincePoint);
}

}  // namespace

TickKinds tickKindsFor(const FuzzOptions& options) {
    const bool painting = options.painting == FramePainting::Paint;
    // Painting selects the key set that includes the painting keys; the tick lengths pass through
    // unchanged.
    return {painting ? SettingKeys::WithPainting : SettingKeys::WithoutPainting, options.lengths};
}

// The world before each tick is a plain copy of the Game, set beside the
// world after it.
std::optional<FuzzFailure> runFuzz(Game& game, Scenery& scenery, const FuzzOptions& options,
                                   FuzzTotals& totals, const TickChecker& check) {
    TickSource source(options.seed, tickKindsFor(options));
    const bool painting = options.painting == FramePainting::Paint;
    KeyList keyList;
    long ticksSincePoint = 0;
    // Read once before the loop; after that, each tick's after numbers become the next tick's
    // before numbers.
    ScreenNumbers screenBefore = readScreen(scenery);
    for (long tick = 1; tick <= options.ticks; ++tick) {
        const TickInput input = source.next();
        // An Escape tick must leave the frame as it was, too.
        const bool watchCanvas = painting && input.holds(ALLEGRO_KEY_ESCAPE);
        // The canvas checksum is taken only for painted Escape ticks, so other ticks pay nothing
        // for it.
        if (watchCanvas) screenBefore.canvas = frameCanvasChecksum();
        // A copy is needed because runTick changes game in place.
        const Game before = game;
        const KeyDown keyDown = [&input](int code) { return input.holds(code); };
        runTick(game, scenery, keyList, keyDown, input.dt, options.painting);
        ScreenNumbers screenAfter = readScreen(scenery);
        if (watchCanvas) screenAfter.canvas = frameCanvasChecksum();

        const TickView view{before, screenBefore, input, game, screenAfter};
        Violations violations = check(view);
        // Totals are added before the failure return, so they include the failing tick.
        addUp(view, totals, ticksSincePoint);
        // tick counts from 1, matching FuzzFailure's count and the ticks of the replay script.
        if (!violations.empty()) return FuzzFailure{tick, input, std::move(violations)};
        screenBefore = screenAfter;
        // Cleared so that the next tick does not carry a checksum it did not take: both sides stay
        // empty unless that tick watches the canvas.
        screenBefore.canvas.reset();
    }
    return std::nullopt;
}

bool writeReplayScript(std::FILE* file, std::uint64_t seed, TickKinds kinds, long ticks) {
    std::fprintf(file, "# volley-fuzz --seed %" PRIu64 "%s%s: its first %ld ticks\n", seed,
                 kinds.settingKeys == SettingKeys::WithPainting ? " --draw" : "",
                 kinds.lengths == TickLengths::Steady ? " --steady" : "", ticks);
    // A fresh source from the same seed and kinds yields the run's inputs again, in order.
    TickSource source(seed, kinds);
    for (long tick = 1; tick <= ticks; ++tick) {
        const TickInput input = source.next();
        // Escape ticks are still drawn from the source, so the ticks after them keep their place.
        if (input.holds(ALLEGRO_KEY_ESCAPE)) {
            std::fprintf(file, "# tick %ld held Escape (%d), which changes nothing\n", tick,
                         ALLEGRO_KEY_ESCAPE);
            continue;
        }
        // 17 significant digits, so the double reads back as the same value.
        std::fprintf(file, "%.17g", input.dt);
        for (int code : input.held) std::fprintf(file, " %d", code);
        std::fputc('\n', file);
    }
    return std::fflush(file) == 0 && !std::ferror(file);
}

bool writeReplayScript(const std::string& path, std::uint64_t seed, TickKinds kinds, long ticks) {
    std::FILE* file = openForWriting(path.c_str());
    if (!file) return false;
    const bool written = writeReplayScript(file, seed, kinds, ticks);
    // fclose runs even after a failed write, and either failure gives false.
    return std::fclose(file) == 0 && written;
}

std::string describeFailure(const FuzzOptions& options, const FuzzFailure& failure,
                            const std::string& scriptPath) {
    char line[256];
    // The fixed part of the message goes into the 256-byte line; the held keys vary in number, so
    // they are appended to the std::string afterwards.
    std::snprintf(line, sizeof line, "volley-fuzz: seed %" PRIu64 ", tick %ld (dt %.17g, keys",
                  options.seed, failure.tick, failure.input.dt);
    std::string text = line;
    for (int code : failure.input.held) text += " " + std::to_string(code);
    text += "): an invariant is broken\n";
    for (const Violation& violation : failure.violations) {
        text += "  " + violation.invariant + ": " + violation.values + "\n";
    }
    if (!scriptPath.empty()) {
        text += "  the ticks up to this one are in " + scriptPath + "; replay them with\n";
        text += "  volley-replay --trace";
        // A painted run is replayed with --draw as well.
        if (options.painting == FramePainting::Paint) text += " --draw";
        text += " < " + scriptPath + "\n";
    }
    return text;
}

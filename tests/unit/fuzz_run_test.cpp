// The fuzzer's random ticks, the replay scripts it writes and what a failing
// run reports.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <allegro5/keycodes.h>

#include "fuzz/fuzz_run.h"
#include "fuzz/tick_source.h"
#include "sim_fixture.h"

namespace {

// Compares dt bit for bit, so 0.0 and -0.0 differ and identical NaNs match; the held codes must
// also come in the same order.
bool sameTick(const TickInput& a, const TickInput& b) {
    return std::memcmp(&a.dt, &b.dt, sizeof a.dt) == 0 && a.held == b.held;
}

TEST(TickSource, ASeedGivesTheSameTicksEveryTime) {
    // Two sources with the same seed and settings must give identical ticks for all 20000 draws.
    TickSource first(42, {SettingKeys::WithPainting, TickLengths::Mixed});
    TickSource again(42, {SettingKeys::WithPainting, TickLengths::Mixed});
    // Seed 43 must differ from seed 42 on more than half of the 20000 ticks.
    TickSource other(43, {SettingKeys::WithPainting, TickLengths::Mixed});
    int differences = 0;
    for (int i = 0; i < 20000; ++i) {
        const TickInput tick = first.next();
        ASSERT_TRUE(sameTick(tick, again.next())) << "tick " << i + 1;
        if (!sameTick(tick, other.next())) ++differences;
    }
    EXPECT_GT(differences, 10000);
}

// Every kind of tick length the loop could meet turns up, and none that a
// replay script could not hold.
TEST(TickSource, TickLengthsCoverEveryKindAndStayWithinTheScriptsRange) {
    // A kind of tick length, the test for it and how often it turned up.
    struct Kind {
        const char* name;
        bool (*is)(double dt);
        int seen;
    };
    // The kinds overlap: a denormal length also counts as a nanosecond or less.
    Kind kinds[] = {
        {"exactly 1/120 s", [](double dt) { return dt == 1.0 / 120; }, 0},
        {"jittered", [](double dt) { return dt != 1.0 / 120 && dt > 0.004 && dt < 0.0125; }, 0},
        {"zero", [](double dt) { return dt == 0.0; }, 0},
        {"a nanosecond or less", [](double dt) { return dt > 0.0 && dt <= 1e-9; }, 0},
        {"denormal", [](double dt) { return dt > 0.0 && dt < std::numeric_limits<double>::min(); }, 0},
        {"a stall of a second or more", [](double dt) { return dt >= 1.0 && dt <= 3.0; }, 0},
        {"far longer", [](double dt) { return dt > 3.0 && dt < kLongestTick; }, 0},
        {"the longest a script holds", [](double dt) { return dt == kLongestTick; }, 0},
    };
    // A fixed seed keeps the 300000 draws and the counts the same on every run.
    TickSource source(7, {SettingKeys::WithoutPainting, TickLengths::Mixed});
    for (int i = 0; i < 300000; ++i) {
        const double dt = source.next().dt;
        // No length may be NaN, infinite or carry a minus sign, which also rules out -0.0.
        ASSERT_TRUE(std::isfinite(dt)) << "tick " << i + 1;
        ASSERT_FALSE(std::signbit(dt)) << "tick " << i + 1 << ": " << dt;
        ASSERT_LE(dt, kLongestTick);
        for (Kind& kind : kinds) kind.seen += kind.is(dt) ? 1 : 0;
    }
    for (const Kind& kind : kinds) EXPECT_GT(kind.seen, 0) << kind.name;
    // kinds[0] is exactly 1/120 s; it must make up more than half of the 300000 ticks.
    EXPECT_GT(kinds[0].seen, 150000) << "most ticks should be the timer's own";
}

TEST(TickSource, SteadyLengthsStayWithinAHundredthOfTheTimersPeriod) {
    const double period = 1.0 / 120;
    // Steady lengths must stay within 1% of 1/120 s on every tick.
    TickSource source(7, {SettingKeys::WithoutPainting, TickLengths::Steady});
    int jittered = 0;
    for (int i = 0; i < 100000; ++i) {
        const double dt = source.next().dt;
        ASSERT_GE(dt, 0.99 * period) << "tick " << i + 1;
        ASSERT_LE(dt, 1.01 * period) << "tick " << i + 1;
        jittered += dt != period ? 1 : 0;
    }
    // More than 1000 of the 100000 ticks must be jittered, so steady does not mean constant.
    EXPECT_GT(jittered, 1000);
}

TEST(TickSource, KeysCoverEveryCodeTheGameAnswersToAndOthers) {
    // The thirteen codes the game answers to; keys 3 and 4 are the painting keys.
    const std::set<int> answered = {ALLEGRO_KEY_A,  ALLEGRO_KEY_D,     ALLEGRO_KEY_W, ALLEGRO_KEY_LEFT,
                                    ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_UP, ALLEGRO_KEY_1, ALLEGRO_KEY_2,
                                    ALLEGRO_KEY_3,  ALLEGRO_KEY_4,     ALLEGRO_KEY_9, ALLEGRO_KEY_0,
                                    ALLEGRO_KEY_ESCAPE};
    const std::set<int> painting = {ALLEGRO_KEY_3, ALLEGRO_KEY_4};
    for (SettingKeys keys : {SettingKeys::WithPainting, SettingKeys::WithoutPainting}) {
        const bool withPainting = keys == SettingKeys::WithPainting;
        SCOPED_TRACE(withPainting ? "with painting" : "without painting");
        std::set<int> seen;
        int strays = 0;
        int mostHeld = 0;
        TickSource source(11, {keys, TickLengths::Mixed});
        for (int i = 0; i < 100000; ++i) {
            const TickInput tick = source.next();
            mostHeld = std::max(mostHeld, static_cast<int>(tick.held.size()));
            for (int code : tick.held) {
                seen.insert(code);
                // Strays are codes the game does not answer to, and more than 100 of them must
                // turn up.
                strays += answered.count(code) ? 0 : 1;
            }
        }
        for (int code : answered) {
            // Without painting, codes 3 and 4 must never appear; every other code must appear in
            // both settings.
            const bool expected = withPainting || !painting.count(code);
            EXPECT_EQ(seen.count(code), expected ? 1u : 0u) << "code " << code;
        }
        EXPECT_GT(strays, 100);
        // 12 is one fewer than the 13 answered codes, and 10 is three fewer, with 3 and 4 left
        // out.
        EXPECT_GE(mostHeld, withPainting ? 12 : 10) << "some ticks hold every key";
    }
}

// A missing file gives no lines, so the size assertion that follows fails instead of the read.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// Each line of the script reads back as the tick the run played: the same
// double to the last bit, the same codes; Escape ticks become comments.
TEST(ReplayScript, ReadsBackAsTheTicksOfTheRun) {
    // Runs in a temporary working directory, so run.keys is written and read there.
    volley_test::ScopedTempWorkingDirectory directory;
    ASSERT_TRUE(directory.ok());
    const long ticks = 30000;
    // Writes 30000 ticks from seed 5, and the header line makes 30001 lines.
    ASSERT_TRUE(writeReplayScript("run.keys", 5, {SettingKeys::WithPainting, TickLengths::Mixed}, ticks));
    const std::vector<std::string> lines = readLines("run.keys");
    ASSERT_EQ(lines.size(), static_cast<size_t>(ticks) + 1);
    // rfind at position 0 returning 0 means the first line starts with this header.
    EXPECT_EQ(lines[0].rfind("# volley-fuzz --seed 5 --draw:", 0), 0u) << lines[0];

    // A source with the same seed and settings rebuilds the ticks that the script should contain.
    TickSource source(5, {SettingKeys::WithPainting, TickLengths::Mixed});
    int escapes = 0;
    for (long i = 1; i <= ticks; ++i) {
        const TickInput tick = source.next();
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        // A tick holding Escape appears in the script only as a line starting with '#'.
        if (tick.holds(ALLEGRO_KEY_ESCAPE)) {
            EXPECT_EQ(line[0], '#');
            ++escapes;
            continue;
        }
        std::istringstream fields(line);
        std::string dtText;
        fields >> dtText;
        // The printed dt must parse back to the identical double, bit for bit.
        const double dt = std::strtod(dtText.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&dt, &tick.dt, sizeof dt), 0) << dtText;
        std::vector<int> codes;
        // Reads codes until extraction fails, so the rest of the line must be only the held codes.
        for (int code; fields >> code;) codes.push_back(code);
        ASSERT_EQ(codes, tick.held);
    }
    EXPECT_GT(escapes, 0);
}

class FuzzRunTest : public sim_test::WorldTest {};

// A run stops at the first tick a check rejects, and its report names the
// seed, the tick, the rule and its numbers, and how to replay it.
TEST_F(FuzzRunTest, AFailingTickStopsTheRunAndIsReportedForReplay) {
    FuzzOptions options;
    options.seed = 7;
    options.ticks = 1000;
    long checked = 0;
    // Counts every call and reports one violation only on the 40th.
    const TickChecker failAtForty = [&checked](const TickView&) {
        return ++checked == 40 ? Violations{{"ball-within-walls", "ball.x = 12"}} : Violations{};
    };
    FuzzTotals totals;
    const std::optional<FuzzFailure> failure = runFuzz(*game, *scenery, options, totals, failAtForty);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->tick, 40);
    // The run stops at the failing tick: it played 40 ticks and the checker ran 40 times, none
    // after.
    EXPECT_EQ(totals.ticks, 40);
    EXPECT_EQ(checked, 40);

    const std::string report = describeFailure(options, *failure, "seed7.keys");
    for (const char* part : {"seed 7, tick 40", "ball-within-walls: ball.x = 12",
                             "volley-replay --trace < seed7.keys"}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\nin:\n" << report;
    }
    // With painting on, the replay command also carries --draw.
    options.painting = FramePainting::Paint;
    EXPECT_NE(describeFailure(options, *failure, "s.keys").find("--trace --draw < s.keys"),
              std::string::npos);
}

// The checks see the world the tick really left: a run of real checks on a
// world whose ball is too wide for the court fails at its first tick.
TEST_F(FuzzRunTest, RealChecksCatchABrokenWorld) {
    // A ball with radius 600 is 1200 wide, so no centre can lie both 600 from the left wall and
    // 600 short of the wall at 1024.
    game->ball.radius = 600.0;
    FuzzOptions options;
    options.seed = 1;
    options.ticks = 100;
    FuzzTotals totals;
    const std::optional<FuzzFailure> failure = runFuzz(*game, *scenery, options, totals);
    ASSERT_TRUE(failure.has_value());
    // The real checks run after every tick, so the first tick fails.
    EXPECT_EQ(failure->tick, 1);
    bool walls = false;
    // Other rules may also fire; only ball-within-walls is required.
    for (const Violation& violation : failure->violations) walls |= violation.invariant == "ball-within-walls";
    EXPECT_TRUE(walls);
}

}  // namespace

// The world's part of a tick: the keys it answers to, and the computer
// switches under ticks of exactly 1/120 s, as an online match runs them.

#include <random>

#include <gtest/gtest.h>
#include <allegro5/keycodes.h>

#include "core/tick_rate.h"
#include "world/play_keys.h"
#include "world/play_tick.h"

namespace {

TEST(PlayKeys, HoldsOnlyTheKeysTheWorldAnswersTo) {
    PlayKeys keys;
    const int others[] = {ALLEGRO_KEY_2, ALLEGRO_KEY_3, ALLEGRO_KEY_ESCAPE, ALLEGRO_KEY_S, -1, 100000};
    for (int code : others) keys.hold(code);
    EXPECT_EQ(keys.bits, 0);
    for (int code : PlayKeys::kCodes) {
        SCOPED_TRACE(code);
        PlayKeys one;
        one.hold(code);
        EXPECT_TRUE(one.holds(code));
        for (int other : PlayKeys::kCodes) {
            if (other != code) {
                EXPECT_FALSE(one.holds(other)) << other;
            }
        }
    }
}

// Tick lengths as a 120 Hz timer gives them when it stamps each event at its
// exact due time, start + k / 120, as our runtime's timer does: each length
// is the spacing of two stamps, within a rounding step of 1/120 s.
class DueTimeTicks {
public:
    explicit DueTimeTicks(double start) : start(start) {}
    double next() {
        const double previous = stampOf(count);
        return stampOf(++count) - previous;
    }

private:
    double stampOf(long k) const { return start + static_cast<double>(k) * kTickSeconds; }
    double start;
    long count = 0;
};

// Such ticks count the quarter-second freeze down to exactly 0, where it
// stays (the step counts only a freeze above 0): a freeze that has run out.
TEST(PlayTick, DueTimeTicksCountTheFreezeDownToExactlyZeroAndFreeTheSwitches) {
    for (double start : {0.5, 12.345, 3600.0}) {
        SCOPED_TRACE(start);
        DueTimeTicks ticks(start);
        Game game(20.0);
        KeyList keyList;
        PlayKeys nine;
        nine.hold(ALLEGRO_KEY_9);
        playTick(game, nine, ticks.next(), keyList);
        for (int tick = 2; tick <= 40; ++tick) playTick(game, PlayKeys{}, ticks.next(), keyList);
        EXPECT_EQ(game.pauseTimer, 0.0);
        EXPECT_TRUE(game.leftComputer);
        playTick(game, nine, ticks.next(), keyList);
        EXPECT_FALSE(game.leftComputer) << "9 switches back";
    }
}

// The away codes, held by no keyboard, say at each tick whether a side's
// player has left an online match; the computer plays that side exactly as
// it does when the side's switch is on, and the switch itself stays as it was.
TEST(PlayTick, AnAwaySideIsPlayedAsTheComputerPlaysASwitchedSide) {
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "left away" : "right away");
        Game away(20.0), switched(20.0);
        (left ? switched.leftComputer : switched.rightComputer) = true;
        KeyList keyList;
        PlayKeys awayKeys;
        awayKeys.hold(left ? kLeftAwayCode : kRightAwayCode);
        awayKeys.hold(left ? ALLEGRO_KEY_LEFT : ALLEGRO_KEY_A);  // the other side runs too
        PlayKeys otherKeys;
        otherKeys.hold(left ? ALLEGRO_KEY_LEFT : ALLEGRO_KEY_A);
        for (int tick = 1; tick <= 20 * kTicksPerSecond; ++tick) {
            playTick(away, awayKeys, kTickSeconds, keyList);
            playTick(switched, otherKeys, kTickSeconds, keyList);
            ASSERT_EQ(left ? away.leftAway : away.rightAway, true);
            ASSERT_FALSE(left ? away.rightAway : away.leftAway);
            ASSERT_FALSE(left ? away.leftComputer : away.rightComputer) << "the switch is untouched";
            ASSERT_EQ(away.players[0].x, switched.players[0].x) << "tick " << tick;
            ASSERT_EQ(away.players[1].x, switched.players[1].x) << "tick " << tick;
            ASSERT_EQ(away.ball.x, switched.ball.x) << "tick " << tick;
            ASSERT_EQ(away.ball.y, switched.ball.y) << "tick " << tick;
        }
        EXPECT_GT(away.words.size() + away.players[0].score + away.players[1].score, 0u)
            << "the computer hit the ball or a point was scored";
        EXPECT_NE(away.players[left ? 0 : 1].x, Game(20.0).players[left ? 0 : 1].x)
            << "the computer moved the away side";
        // Back: the flag follows the keys of each tick.
        playTick(away, PlayKeys{}, kTickSeconds, keyList);
        EXPECT_FALSE(away.leftAway || away.rightAway);
        EXPECT_FALSE(away.computerPlaysLeft() || away.computerPlaysRight());
    }
}

// An hour of ticks in which 9 and 0 are tapped in turn every few seconds, each
// tap held for three ticks: every tap switches its side, once. Taps come
// while play runs (a tap in the freeze after a point is lost, as it always
// was). Ticks of the double nearest 1/120 s count a freeze down past 0, to
// about -1/120; ticks a timer stamps at its due times count it to exactly 0.
TEST(PlayTick, AnHourOfExactTicksEveryTapSwitchesOnce) {
    const long kHour = 3600L * kTicksPerSecond;
    const int kTapTicks = 3;
    for (bool dueTimes : {false, true}) {
        SCOPED_TRACE(dueTimes ? "ticks between due times" : "ticks of 0.008333333333333333 s");
        DueTimeTicks stamped(7.25);
        const auto nextDt = [&] { return dueTimes ? stamped.next() : kTickSeconds; };
        Game game(20.0);
        KeyList keyList;
        std::mt19937 random(3);
        std::uniform_int_distribution<long> gap(2 * kTicksPerSecond, 5 * kTicksPerSecond);
        long nextTap = gap(random);
        int taps = 0, tapsAtExactlyZero = 0;
        bool rightSide = false;
        for (long tick = 0; tick < kHour;) {
            if (tick < nextTap || game.pauseTimer > 0.0) {
                playTick(game, PlayKeys{}, nextDt(), keyList);
                ++tick;
                continue;
            }
            tapsAtExactlyZero += game.pauseTimer == 0.0;
            const bool& computer = rightSide ? game.rightComputer : game.leftComputer;
            const bool& other = rightSide ? game.leftComputer : game.rightComputer;
            const bool before = computer, otherBefore = other;
            PlayKeys tap;
            tap.hold(rightSide ? ALLEGRO_KEY_0 : ALLEGRO_KEY_9);
            for (int held = 0; held < kTapTicks; ++held, ++tick) playTick(game, tap, nextDt(), keyList);
            ASSERT_NE(computer, before) << "tap " << taps + 1 << " at tick " << tick << " did not switch";
            ASSERT_EQ(other, otherBefore);
            ++taps;
            rightSide = !rightSide;
            nextTap = tick + gap(random);
        }
        EXPECT_GT(taps, 900);
        EXPECT_GT(game.players[0].score + game.players[1].score, 0);
        if (dueTimes) {
            EXPECT_GT(tapsAtExactlyZero, taps / 2) << "the freezes ran out to exactly 0";
        }
    }
}

}  // namespace

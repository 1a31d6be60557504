/*
 * Checks one tick of the game against the rules it must keep. checkTick first works out a
 * TickFacts from the input and the world before the tick: whether Escape ended the tick, whether a
 * switch flipped, and whether the freeze held the step. It then runs every entry of kChecks in
 * table order; each check compares tick.before, tick.after and the screen numbers and appends a
 * Violation with its numbers when its rule fails. The rules' constants are written out here rather
 * than read from the game, and invariantRules lists the same table's names and rule texts in the
 * same order.
 */
#include "fuzz/invariants.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <allegro5/keycodes.h>

#include "world/reachable_world.h"

namespace {

// The rules' own numbers, written here once more on purpose: a check that
// took them from the game could not catch a wrong one.
const double kCourtWidth = 1024.0;
const double kNetLeft = 496.0;
const double kNetRight = 528.0;
const double kNetBottom = 0.0;
const double kNetTop = 60.0;
const double kPlayerRadius = 60.0;
const double kRunSpeed = 850.0;
const double kJumpSpeed = 750.0;
// A player whose base is at most 1 above the floor counts as standing, and may jump.
const double kHighestJumpBase = 1.0;
const double kLeftServeColumn = 256.0;
const double kRightServeColumn = 768.0;
const double kServeHeight = 300.0;
const double kFreeze = 0.25;  // after a point, and the computer switches' lock
const double kComputerPauseAfterHit = 0.1;
const double kHitLockSeconds = 0.1;
const double kWordLingerFades = 5.0;  // a word expires below -5 fade times of life
const double kBallWallMargin = 0.1;
const double kFullSpin = 100.0;
const double kLeastDeflectionSpeed = 500.0;
const double kSpeedRounding = 1e-9;  // a speed split by cos and sin and put back together
const double kNetLiftSpeed = 400.0;
const int kDrawsPerWord = 4;  // two thrown away, one for the spin, one for the word
// The fade rate's upper bound; the lower bound is 0.
const int kMaxFadeRate = 30720;

// The flight oracle stays out of ticks where a contact is anywhere near.
const double kContactMargin = 1.0;
// ... and does not judge a landing this close to the floor or to column 496,
// where its own rounding could disagree with the step's.
const double kLandingTolerance = 1e-6;

// A player's left, right and jump key codes.
struct Keys {
    int left, right, jump;
};
// Index 0 is the left player on A, D and W; index 1 is the right player on the arrow keys.
const Keys kPlayerKeys[2] = {{ALLEGRO_KEY_A, ALLEGRO_KEY_D, ALLEGRO_KEY_W},
                             {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_UP}};

// Formats into a 512-byte buffer; vsnprintf cuts off anything longer, so a report's values stop at
// 511 characters.
std::string format(const char* pattern, ...) {
    char text[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// What the shell and the step make of a tick, worked out from the input and
// the state before it.
struct TickFacts {
    bool escaped;          // Escape held: the tick ends at once
    bool leftSwitchFlips;  // key 9 finds the freeze run out (0 or below)
    bool rightSwitchFlips; // key 0 finds it run out after key 9's turn
    double pauseAtStep;    // the freeze as the step finds it
    bool frozen;           // the step only counts the freeze down
    bool stepRan;          // the step ran unfrozen: bodies moved and committed
    int points[2];         // score changes, left and right player
};

// The shell's switch keys are judged before the step: key 9 first, then key 0. Each flips only
// when the freeze it finds has run out, and a flip sets the freeze to 0.25 at once. So with
// pauseTimer -0.01 and both keys held, the left switch flips, the freeze becomes 0.25, the right
// switch stays, and the step is frozen.
TickFacts factsOf(const TickView& tick) {
    TickFacts facts{};
    facts.escaped = tick.input.holds(ALLEGRO_KEY_ESCAPE);
    double pause = tick.before.pauseTimer;
    if (!facts.escaped && tick.input.holds(ALLEGRO_KEY_9) && pause <= 0.0) {
        facts.leftSwitchFlips = true;
        pause = kFreeze;
    }
    if (!facts.escaped && tick.input.holds(ALLEGRO_KEY_0) && pause <= 0.0) {
        facts.rightSwitchFlips = true;
        pause = kFreeze;
    }
    facts.pauseAtStep = pause;
    // Escape ends the tick before the step, so an escaped tick is neither frozen nor running.
    facts.frozen = !facts.escaped && pause > 0.0;
    facts.stepRan = !facts.escaped && !facts.frozen;
    // The score change for each player; a negative one means a score fell, which checkScoreByOne
    // reports.
    for (int i = 0; i < 2; ++i) {
        facts.points[i] = tick.after.players[i].score - tick.before.players[i].score;
    }
    return facts;
}

bool pointScored(const TickFacts& facts) { return facts.points[0] != 0 || facts.points[1] != 0; }

// The switch is read from the world after the tick, since a flip in this tick already decides who
// drives. A computer drives only in a running step whose pause, before the tick, was below 0.
bool computerDrives(const TickView& tick, const TickFacts& facts, int player) {
    const bool on = player == 0 ? tick.after.computerPlaysLeft() : tick.after.computerPlaysRight();
    return facts.stepRan && tick.before.aiDelay < 0.0 && on;
}

// The ball's and the players' current and next motion.
template <typename Body>
bool sameMotion(const Body& a, const Body& b) {
    // Exact double comparison: any change, even in the last bit, counts as motion, and a NaN field
    // never compares equal.
    return a.x == b.x && a.y == b.y && a.vx == b.vx && a.vy == b.vy && a.nextX == b.nextX &&
           a.nextY == b.nextY && a.nextVx == b.nextVx && a.nextVy == b.nextVy;
}

bool sameBall(const Ball& a, const Ball& b) {
    // Includes the lock and its age, so a frozen tick may not age the lock.
    return sameMotion(a, b) && a.angle == b.angle && a.nextAngle == b.nextAngle &&
           a.nextSpin == b.nextSpin && a.radius == b.radius && a.hitLock == b.hitLock &&
           a.hitLockAge == b.hitLockAge;
}

bool samePlayer(const Player& a, const Player& b) {
    // The score counts as part of play here, so a frozen tick may not score.
    return sameMotion(a, b) && a.radius == b.radius && a.score == b.score;
}

bool sameWord(const HitWord& a, const HitWord& b) {
    return a.x == b.x && a.y == b.y && a.life == b.life && a.fadeTime == b.fadeTime &&
           a.wordIndex == b.wordIndex && a.angle == b.angle && a.spin == b.spin;
}

bool sameWords(const Game::Words& a, const Game::Words& b) {
    // The four-iterator form also requires the two lists to be the same length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameWord);
}

bool sameDraws(const RandomDraws& a, const RandomDraws& b) { return a.words == b.words && a.at == b.at; }

// Everything that moves in play: the bodies, the words, the computer's pause.
bool samePlay(const Game& a, const Game& b) {
    // Freeze, switches and scores are not compared directly: the freeze checks compare pauseTimer
    // themselves, and the scores are covered by samePlayer.
    return sameBall(a.ball, b.ball) && samePlayer(a.players[0], b.players[0]) &&
           samePlayer(a.players[1], b.players[1]) && sameWords(a.words, b.words) &&
           a.aiDelay == b.aiDelay && sameDraws(a.wordDraws, b.wordDraws);
}

// With fadeTime 0.3 the limit is -1.5: a life of exactly -1.5 still lives, and -1.51 has expired.
bool expired(const HitWord& word) { return word.life < -kWordLingerFades * word.fadeTime; }

// The words of `before` that outlive this tick's ageing, aged.
std::vector<HitWord> agedSurvivors(const Game::Words& words, double dt) {
    std::vector<HitWord> survivors;
    // Each word is copied, so `before` stays unchanged. It loses dt of life and turns by spin
    // times dt before it is tested for expiry, so a word that crosses the limit in this tick is
    // dropped.
    for (HitWord word : words) {
        word.life -= dt;
        word.angle += word.spin * dt;
        if (!expired(word)) survivors.push_back(word);
    }
    return survivors;
}

void report(Violations& found, const char* invariant, std::string values) {
    // Violations are collected, not thrown, so one tick can report several broken invariants.
    found.push_back({invariant, std::move(values)});
}

// --- the checks ------------------------------------------------------------

void checkFiniteNumbers(const TickView& tick, const TickFacts&, Violations& found) {
    // Every field is checked, and each non-finite one is reported on its own; the hit words' life
    // and angle are included.
    const Game& w = tick.after;
    auto check = [&found](const char* who, const char* field, double value) {
        if (!std::isfinite(value)) {
            report(found, "finite-numbers", format("%s.%s = %.17g", who, field, value));
        }
    };
    auto checkMotion = [&check](const char* who, const auto& m) {
        check(who, "x", m.x);
        check(who, "y", m.y);
        check(who, "vx", m.vx);
        check(who, "vy", m.vy);
        check(who, "nextX", m.nextX);
        check(who, "nextY", m.nextY);
        check(who, "nextVx", m.nextVx);
        check(who, "nextVy", m.nextVy);
    };
    checkMotion("ball", w.ball);
    checkMotion("player0", w.players[0]);
    checkMotion("player1", w.players[1]);
    check("ball", "angle", w.ball.angle);
    check("ball", "nextAngle", w.ball.nextAngle);
    check("ball", "nextSpin", w.ball.nextSpin);
    check("ball", "hitLockAge", w.ball.hitLockAge);
    check("game", "pauseTimer", w.pauseTimer);
    check("game", "aiDelay", w.aiDelay);
    for (const HitWord& word : w.words) {
        check("word", "life", word.life);
        check("word", "angle", word.angle);
    }
}

// The walls are judged as the rules compare them: the right edge, x + radius,
// at most 1024. A body can stand a rounding step past 1024 - radius when
// x + radius rounds down to 1024.
void checkBallWithinWalls(const TickView& tick, const TickFacts&, Violations& found) {
    const Ball& ball = tick.after.ball;
    // Written as a negated conjunction, so a NaN x fails too. With radius 20 the ball's x may run
    // from 20 to 1004.
    if (!(ball.x >= ball.radius && ball.x + ball.radius <= kCourtWidth)) {
        report(found, "ball-within-walls", format("ball.x = %.17g, radius %.17g", ball.x, ball.radius));
    }
}

void checkBallAboveFloor(const TickView& tick, const TickFacts&, Violations& found) {
    // The ball must be strictly above 0, since height 0 counts as a landing; the negation also
    // rejects NaN.
    if (!(tick.after.ball.y > 0.0)) {
        report(found, "ball-above-floor", format("ball.y = %.17g", tick.after.ball.y));
    }
}

void checkNextEqualsCurrent(const TickView& tick, const TickFacts& facts, Violations& found) {
    // Judged only after a running step, where the commits copy next over current; a frozen or
    // escaped tick may leave the two apart.
    if (!facts.stepRan) return;
    const Ball& ball = tick.after.ball;
    const Ball& b = ball;
    if (!(b.nextX == b.x && b.nextY == b.y && b.nextVx == b.vx && b.nextVy == b.vy &&
          ball.nextAngle == ball.angle)) {
        report(found, "next-equals-current",
               format("ball (%.17g, %.17g, %.17g, %.17g, angle %.17g) next (%.17g, %.17g, %.17g, "
                      "%.17g, angle %.17g)",
                      b.x, b.y, b.vx, b.vy, ball.angle, b.nextX, b.nextY, b.nextVx, b.nextVy,
                      ball.nextAngle));
    }
    for (int i = 0; i < 2; ++i) {
        const Player& p = tick.after.players[i];
        if (!(p.nextX == p.x && p.nextY == p.y && p.nextVx == p.vx && p.nextVy == p.vy)) {
            report(found, "next-equals-current",
                   format("player%d (%.17g, %.17g, %.17g, %.17g) next (%.17g, %.17g, %.17g, %.17g)",
                          i, p.x, p.y, p.vx, p.vy, p.nextX, p.nextY, p.nextVx, p.nextVy));
        }
    }
}

void checkPlayersWithinWalls(const TickView& tick, const TickFacts&, Violations& found) {
    for (int i = 0; i < 2; ++i) {
        const Player& p = tick.after.players[i];
        // Radius 60 keeps x within 60 to 964; y may be exactly 0, since the floor holds players
        // there.
        if (!(p.x >= p.radius && p.x + p.radius <= kCourtWidth && p.y >= 0.0)) {
            report(found, "players-within-walls",
                   format("player%d at (%.17g, %.17g), radius %.17g", i, p.x, p.y, p.radius));
        }
    }
}

void checkPlayersKeepTheirSide(const TickView& tick, const TickFacts&, Violations& found) {
    for (int i = 0; i < 2; ++i) {
        // Uses the radius before the tick. With r = 60, a player starting at x ≤ 468 must end at x
        // ≤ 436, and one starting at x ≥ 556 must end at x ≥ 588; a start strictly between 468 and
        // 556 is not judged.
        const double r = tick.before.players[i].radius;
        const double from = tick.before.players[i].x;
        const double to = tick.after.players[i].x;
        const bool leftBroken = from <= kNetRight - r && !(to <= kNetLeft - r);
        const bool rightBroken = from >= kNetLeft + r && !(to >= kNetRight + r);
        if (leftBroken || rightBroken) {
            report(found, "players-keep-their-side",
                   format("player%d went from x %.17g to %.17g", i, from, to));
        }
    }
}

void checkPlayerSpeeds(const TickView& tick, const TickFacts& facts, Violations& found) {
    for (int i = 0; i < 2; ++i) {
        const Player& before = tick.before.players[i];
        const Player& after = tick.after.players[i];
        // The run speed must be exactly one of three values, nothing in between.
        const bool runOk = after.vx == 0.0 || after.vx == kRunSpeed || after.vx == -kRunSpeed;
        const bool jumpOk = after.vy <= kJumpSpeed;
        // In a running step, a player more than 1 pixel up may only lose vertical speed; a rise
        // would be a jump in the air.
        const bool liftOk = !(facts.stepRan && before.y > kHighestJumpBase && after.vy > before.vy);
        if (!runOk || !jumpOk || !liftOk) {
            report(found, "player-speeds",
                   format("player%d: base %.17g, vy %.17g -> %.17g, vx %.17g", i, before.y,
                          before.vy, after.vy, after.vx));
        }
    }
}

void checkPersonMovesByOwnKeys(const TickView& tick, const TickFacts& facts, Violations& found) {
    if (!facts.stepRan) return;
    for (int i = 0; i < 2; ++i) {
        // A computer-driven player follows the computer's choice, not the keys.
        if (computerDrives(tick, facts, i)) continue;
        const Keys& keys = kPlayerKeys[i];
        const Player& before = tick.before.players[i];
        const Player& after = tick.after.players[i];
        // The shell lists a player's left key before its right: holding both runs right.
        const double run = tick.input.holds(keys.right)  ? kRunSpeed
                           : tick.input.holds(keys.left) ? -kRunSpeed
                                                         : 0.0;
        const bool jumping = tick.input.holds(keys.jump);
        const bool runOk = after.vx == run;
        // From the floor (base at most 1), the jump key must give exactly 750; in the air, holding
        // it allows anything. Without the key, vy may not rise.
        const bool jumpOk = jumping ? (before.y > kHighestJumpBase || after.vy == kJumpSpeed)
                                    : after.vy <= before.vy;
        if (!runOk || !jumpOk) {
            report(found, "person-moves-by-own-keys",
                   format("player%d: vx %.17g (keys say %.17g), jump key %s, base %.17g, vy %.17g "
                          "-> %.17g",
                          i, after.vx, run, jumping ? "held" : "not held", before.y, before.vy,
                          after.vy));
        }
    }
}

void checkScoreByOne(const TickView& tick, const TickFacts& facts, Violations& found) {
    const int left = facts.points[0];
    const int right = facts.points[1];
    // Each change must be 0 or 1, and the two together at most 1: no point taken away, no double
    // point, no point for both players.
    const bool steps = left >= 0 && left <= 1 && right >= 0 && right <= 1 && left + right <= 1;
    // A point in a frozen or escaped tick is reported as well.
    if (!steps || (pointScored(facts) && !facts.stepRan)) {
        report(found, "score-by-one",
               format("score %d:%d -> %d:%d in a %s tick", tick.before.players[0].score,
                      tick.before.players[1].score, tick.after.players[0].score,
                      tick.after.players[1].score, facts.stepRan ? "running" : "frozen or ended"));
    }
}

void checkServeAfterPoint(const TickView& tick, const TickFacts& facts, Violations& found) {
    if (!pointScored(facts)) return;
    // The scorer decides the ball's column: a point for the left player serves at 256, otherwise
    // at 768. Whoever scored, the players must stand at 256 and 768.
    const double column = facts.points[0] > 0 ? kLeftServeColumn : kRightServeColumn;
    const Ball& b = tick.after.ball;
    const Player& p0 = tick.after.players[0];
    const Player& p1 = tick.after.players[1];
    const bool ballServed = b.x == column && b.nextX == column && b.y == kServeHeight &&
                            b.nextY == kServeHeight && b.vx == 0.0 && b.vy == 0.0 &&
                            b.nextVx == 0.0 && b.nextVy == 0.0;
    const bool playersBack = p0.x == kLeftServeColumn && p0.nextX == kLeftServeColumn &&
                             p1.x == kRightServeColumn && p1.nextX == kRightServeColumn;
    // The freeze must equal 0.25 exactly.
    if (!ballServed || !playersBack || tick.after.pauseTimer != kFreeze) {
        report(found, "serve-after-point",
               format("ball (%.17g, %.17g) speed (%.17g, %.17g), players at %.17g and %.17g, "
                      "freeze %.17g",
                      b.x, b.y, b.vx, b.vy, p0.x, p1.x, tick.after.pauseTimer));
    }
}

// Whether anything could touch the ball in this tick: a player's dome or the
// net, judged generously from the state at the start of the tick.
bool contactNear(const Game& world) {
    const Ball& ball = world.ball;
    const double r = world.ball.radius;
    // With ball radius 20 and player radius 60, any player centre within 81 of the ball centre
    // counts as near.
    for (const Player& player : world.players) {
        const double dx = player.x - ball.x;
        const double dy = player.y - ball.y;
        const double reach = player.radius + r + kContactMargin;
        if (dx * dx + dy * dy <= reach * reach) return true;
    }
    // The net box widened by the margin: near when the ball's edges overlap 495 to 529
    // horizontally while its bottom is below 61.
    return ball.x + r > kNetLeft - kContactMargin && ball.x - r < kNetRight + kContactMargin &&
           ball.y - r < kNetTop + kContactMargin;
}

void checkPointForLandingSide(const TickView& tick, const TickFacts& facts, Violations& found) {
    // Judged only in running ticks with nothing near the ball at the start, so its flight can be
    // predicted without modelling a contact.
    if (!facts.stepRan || contactNear(tick.before)) return;
    // Untouched, the ball follows its flight: the speeds at the start of the
    // tick, and a wall puts it back 0.1 inside.
    const Ball& ball = tick.before.ball;
    const double dt = tick.input.dt;
    const double r = ball.radius;
    // The position advances by the start-of-tick speed times dt. A wall puts the ball 0.1 inside:
    // with r 20, a predicted x of 10 becomes 20.1.
    double x = ball.x + ball.vx * dt;
    if (x - r < 0.0) x = r + kBallWallMargin;
    if (x + r > kCourtWidth) x = kCourtWidth - r - kBallWallMargin;
    const double y = ball.y + ball.vy * dt;
    // Too close to the floor, or to having its right edge at 496, to trust the prediction's
    // rounding, so the tick is skipped.
    if (std::fabs(y) < kLandingTolerance || std::fabs(x + r - kNetLeft) < kLandingTolerance) return;

    int expected[2] = {0, 0};
    // Down on the left half only when wholly left of column 496; the other
    // side scores.
    if (y <= 0.0) ++expected[x + r < kNetLeft ? 1 : 0];
    if (facts.points[0] != expected[0] || facts.points[1] != expected[1]) {
        report(found, "point-for-the-landing-side",
               format("flight ends at (%.17g, %.17g): points %d:%d, expected %d:%d", x, y,
                      facts.points[0], facts.points[1], expected[0], expected[1]));
    }
}

void checkFreeze(const TickView& tick, const TickFacts& facts, Violations& found) {
    if (facts.frozen) {
        // Example: a freeze of 0.25 at the step and dt 0.01 require pauseTimer after the tick to
        // equal 0.25 - 0.01 exactly, as computed in doubles.
        const double counted = facts.pauseAtStep - tick.input.dt;
        if (!samePlay(tick.before, tick.after) || tick.after.pauseTimer != counted) {
            report(found, "frozen-tick-moves-nothing",
                   format("freeze %.17g at the step, %.17g after a tick of %.17g (expected %.17g), "
                          "play %s",
                          facts.pauseAtStep, tick.after.pauseTimer, tick.input.dt, counted,
                          samePlay(tick.before, tick.after) ? "unchanged" : "changed"));
        }
    } else if (facts.stepRan && !pointScored(facts) && tick.after.pauseTimer != facts.pauseAtStep) {
        // In a running tick pauseAtStep is 0 or below, and only a point may change it.
        report(found, "frozen-tick-moves-nothing",
               format("an unfrozen tick without a point changed the freeze from %.17g to %.17g",
                      facts.pauseAtStep, tick.after.pauseTimer));
    }
}

void checkComputerSwitches(const TickView& tick, const TickFacts& facts, Violations& found) {
    // != on bools works as exclusive or: a switch that flips must change, and one that does not
    // must stay.
    const bool left = tick.before.leftComputer != facts.leftSwitchFlips;
    const bool right = tick.before.rightComputer != facts.rightSwitchFlips;
    if (tick.after.leftComputer != left || tick.after.rightComputer != right) {
        report(found, "computer-switches",
               format("switches %d%d -> %d%d with freeze %.17g, keys 9 %s, 0 %s",
                      tick.before.leftComputer, tick.before.rightComputer, tick.after.leftComputer,
                      tick.after.rightComputer, tick.before.pauseTimer,
                      tick.input.holds(ALLEGRO_KEY_9) ? "held" : "up",
                      tick.input.holds(ALLEGRO_KEY_0) ? "held" : "up"));
    }
}

void checkHitLock(const TickView& tick, const TickFacts& facts, Violations& found) {
    const Ball& before = tick.before.ball;
    const Ball& after = tick.after.ball;
    // Whatever the tick did, a held lock's age must lie within 0 to 0.1, and a free lock's age
    // must be exactly 0.
    bool ok = after.hitLock ? after.hitLockAge >= 0.0 && after.hitLockAge <= kHitLockSeconds
                            : after.hitLockAge == 0.0;
    if (facts.stepRan && before.hitLock) {
        // Held at the start: it ages by the tick and goes only past 0.1 s; no
        // deflection can take it meanwhile.
        const double age = before.hitLockAge + tick.input.dt;
        // Example: age 0.095 plus dt 0.01 makes 0.105, past 0.1, so the lock must be free. Age
        // 0.05 makes 0.06, so the lock must still be held, with exactly that age.
        ok = ok && (age > kHitLockSeconds ? !after.hitLock : after.hitLock && after.hitLockAge == age);
    } else if (facts.stepRan) {
        // Free at the start: free still, or just taken by a deflection.
        ok = ok && after.hitLockAge == 0.0;
    }
    if (!ok) {
        report(found, "hit-lock",
               format("lock %d age %.17g -> lock %d age %.17g after a tick of %.17g",
                      before.hitLock, before.hitLockAge, after.hitLock, after.hitLockAge,
                      tick.input.dt));
    }
}

void checkHitWords(const TickView& tick, const TickFacts& facts, Violations& found) {
    const Game::Words& after = tick.after.words;
    for (const HitWord& word : after) {
        // Checked in every tick, frozen or not.
        if (expired(word)) {
            report(found, "hit-words", format("an expired word is still alive, life %.17g", word.life));
        }
    }
    if (!facts.stepRan) return;
    const std::vector<HitWord> survivors = agedSurvivors(tick.before.words, tick.input.dt);
    const int made = newWordCount(tick);
    // made is tested first, so that by the time std::equal reads `after`, it holds at least as
    // many words as survivors. equal compares the survivors with after's first words, so the words
    // that survive must keep their order.
    if (made < 0 || made > 1 ||
        !std::equal(survivors.begin(), survivors.end(), after.begin(), sameWord)) {
        report(found, "hit-words",
               format("%zu words -> %zu after ageing by %.17g; %zu should have survived, aged, in "
                      "order, and at most one new word follow them",
                      tick.before.words.size(), after.size(), tick.input.dt, survivors.size()));
        // The new word's details are not judged once the list itself is wrong.
        return;
    }
    if (made == 0) return;
    // The new word is the last one in the list.
    const HitWord& word = after.back();
    const Ball& ballBefore = tick.before.ball;
    const Ball& ballAfter = tick.after.ball;
    // A hit is where the ball was at the start of the tick, and only a free
    // lock lets it through.
    const bool fresh = word.life == word.fadeTime && word.angle == 0.0 &&
                       word.x == std::trunc(ballBefore.x) && word.y == std::trunc(ballBefore.y);
    // The lock must have been free before the tick and taken in this very tick, with age 0.
    const bool locked = !ballBefore.hitLock && ballAfter.hitLock && ballAfter.hitLockAge == 0.0;
    // A hit must also set the computer's pause to exactly 0.1.
    if (!fresh || !locked || tick.after.aiDelay != kComputerPauseAfterHit) {
        report(found, "hit-words",
               format("new word at (%d, %d) life %.17g angle %.17g; ball was at (%.17g, %.17g); "
                      "lock %d -> %d age %.17g; computer pause %.17g",
                      word.x, word.y, word.life, word.angle, ballBefore.x, ballBefore.y,
                      ballBefore.hitLock, ballAfter.hitLock,
                      ballAfter.hitLockAge, tick.after.aiDelay));
    }
}

void checkLiveWordsBound(const TickView& tick, const TickFacts&, Violations& found) {
    // kMostLiveWords is not defined in this file; it comes from an included header rather than
    // from this file's own constants.
    if (tick.after.words.size() > static_cast<size_t>(kMostLiveWords)) {
        report(found, "live-words-bound",
               format("%zu live words, at most %d", tick.after.words.size(), kMostLiveWords));
    }
}

void checkComputerPause(const TickView& tick, const TickFacts& facts, Violations& found) {
    // Hit ticks are left to checkHitWords, which requires the pause to be exactly 0.1.
    if (!facts.stepRan || newWordCount(tick) == 1) return;
    const double before = tick.before.aiDelay;
    // The pause counts down only while it is at or above 0, so it may step below 0 once and then
    // stays there. Example: 0.05 with dt 0.01 must become 0.04, while -0.003 stays -0.003.
    const double expected = before >= 0.0 ? before - tick.input.dt : before;
    if (tick.after.aiDelay != expected) {
        report(found, "computer-pause",
               format("pause %.17g -> %.17g without a hit, tick %.17g (expected %.17g)", before,
                      tick.after.aiDelay, tick.input.dt, expected));
    }
}

void checkFadeRate(const TickView& tick, const TickFacts& facts, Violations& found) {
    const int before = tick.screenBefore.fadeRate;
    const int after = tick.screenAfter.fadeRate;
    // Escape ends the tick before the keys are read, so an Escape tick counts as having neither
    // key held.
    const bool raise = !facts.escaped && tick.input.holds(ALLEGRO_KEY_2);
    const bool lower = !facts.escaped && tick.input.holds(ALLEGRO_KEY_1);
    bool ok = after >= 0 && after <= kMaxFadeRate;
    // With both keys held, only the range is checked, and either direction passes.
    if (!raise && !lower) ok = ok && after == before;
    if (raise && !lower) ok = ok && after >= before;
    if (lower && !raise) ok = ok && after <= before;
    if (!ok) {
        report(found, "fade-rate",
               format("fade rate %d -> %d, key 2 %s, key 1 %s", before, after, raise ? "held" : "up",
                      lower ? "held" : "up"));
    }
}

void checkRestingDrawingState(const TickView& tick, const TickFacts&, Violations& found) {
    const ScreenNumbers& rest = tick.screenAfter;
    // Judged on the screen after every tick, whatever the tick did.
    if (!rest.opaqueWhiteTint || !rest.targetIsFrameCanvas || !rest.gameBlender) {
        report(found, "resting-drawing-state",
               format("tint opaque white %d, target the frame canvas %d, game blender %d",
                      rest.opaqueWhiteTint, rest.targetIsFrameCanvas, rest.gameBlender));
    }
}

void checkEscapeChangesNothing(const TickView& tick, const TickFacts& facts, Violations& found) {
    if (!facts.escaped) return;
    const Game& a = tick.before;
    const Game& b = tick.after;
    // canvas is an optional checksum; for ticks that do not watch the canvas, both sides are empty
    // and compare equal.
    const bool same = samePlay(a, b) && a.pauseTimer == b.pauseTimer &&
                      tick.screenBefore.fadeRate == tick.screenAfter.fadeRate &&
                      a.leftComputer == b.leftComputer && a.rightComputer == b.rightComputer &&
                      tick.screenBefore.canvas == tick.screenAfter.canvas;
    if (!same) report(found, "escape-changes-nothing", "the world or the frame changed");
}

void checkFixedGeometry(const TickView& tick, const TickFacts&, Violations& found) {
    const Game& w = tick.after;
    const bool net = w.net.left == kNetLeft && w.net.right == kNetRight &&
                     w.net.bottom == kNetBottom && w.net.top == kNetTop;
    const bool players = w.players[0].radius == kPlayerRadius && w.players[1].radius == kPlayerRadius;
    // The ball's radius is not pinned to a number here; it need only stay positive and equal to
    // its value before the tick.
    const bool ball = w.ball.radius > 0.0 && w.ball.radius == tick.before.ball.radius;
    if (!net || !players || !ball) {
        report(found, "fixed-geometry",
               format("net %.17g %.17g %.17g %.17g, players of radius %.17g and %.17g, ball "
                      "radius %.17g",
                      w.net.left, w.net.right, w.net.bottom, w.net.top, w.players[0].radius,
                      w.players[1].radius, w.ball.radius));
    }
}

void checkBallSpin(const TickView& tick, const TickFacts& facts, Violations& found) {
    const Ball& before = tick.before.ball;
    const Ball& after = tick.after.ball;
    // A new spin takes effect from the next tick: this one turns by the old.
    const bool turned = !facts.stepRan || after.angle == before.angle + before.nextSpin;
    // Negated so that a NaN spin fails too; |nextSpin| may not exceed 100.
    if (!(std::fabs(after.nextSpin) <= kFullSpin) || !turned) {
        report(found, "ball-spin",
               format("angle %.17g -> %.17g with spin %.17g; spin now %.17g", before.angle,
                      after.angle, before.nextSpin, after.nextSpin));
    }
}

void checkDeflectionSpeed(const TickView& tick, const TickFacts& facts, Violations& found) {
    const Ball& after = tick.after.ball;
    // A deflection is recognised by the lock being taken in a running tick.
    const bool deflected = facts.stepRan && !tick.before.ball.hitLock && after.hitLock;
    // The lift over the net replaces the vertical speed, and a point serves
    // the ball at rest.
    if (!deflected || after.vy == kNetLiftSpeed || pointScored(facts)) return;
    const double speed = std::hypot(after.vx, after.vy);
    // The small relative slack allows for rounding: speeds down to 500 × (1 − 1e-9), about
    // 499.9999995, pass.
    if (!(speed >= kLeastDeflectionSpeed * (1.0 - kSpeedRounding))) {
        report(found, "deflection-speed",
               format("deflected at (%.17g, %.17g), speed %.17g", after.vx, after.vy, speed));
    }
}

// The generator moves by a word's draws for each new word, and by nothing else.
void checkWordDraws(const TickView& tick, const TickFacts&, Violations& found) {
    // A negative count is reported by checkHitWords; here it simply draws nothing.
    const int made = std::max(0, newWordCount(tick));
    RandomDraws expected = tick.before.wordDraws;
    // Advances a copy of the generator by four draws for each new word and compares it with the
    // generator after the tick, so any draw made elsewhere in the tick shows up as a mismatch.
    for (int draw = 0; draw < kDrawsPerWord * made; ++draw) expected.next();
    if (!sameDraws(expected, tick.after.wordDraws)) {
        report(found, "word-draws",
               format("%d new words, but the generator is not %d draws on from where it was", made,
                      kDrawsPerWord * made));
    }
}

// What a loaded state file or a server's world must pass holds for every
// world the game makes, or a real world would be refused.
void checkWithinReach(const TickView& tick, const TickFacts&, Violations& found) {
    // worldOutOfReach gives a description of a problem, or null when there is none; that
    // description becomes the reported values.
    if (const char* problem = worldOutOfReach(tick.after)) report(found, "within-reach", problem);
}

}  // namespace

int newWordCount(const TickView& tick) {
    // Frozen and escaped ticks make no words, so the count is 0 whatever the lists hold.
    if (!factsOf(tick).stepRan) return 0;
    // The surplus of words after the tick over the aged survivors. It is negative when words that
    // should have lived are gone, and callers guard against that.
    return static_cast<int>(tick.after.words.size()) -
           static_cast<int>(agedSurvivors(tick.before.words, tick.input.dt).size());
}

// A linear search of the held codes.
bool TickInput::holds(int code) const { return std::find(held.begin(), held.end(), code) != held.end(); }

namespace {

// Pairs a rule's name and text with the function that judges it.
struct Check {
    InvariantRule rule;
    void (*check)(const TickView& tick, const TickFacts& facts, Violations& found);
};

// Each with the rule it follows from.
const Check kChecks[] = {
    {{"finite-numbers",
      "motion is sums and products of finite numbers over finite ticks: no NaN or infinity"},
     checkFiniteNumbers},
    {{"ball-within-walls",
      "a wall bounce puts the ball 0.1 inside, a deflection holds it at the wall, the serve puts "
      "it at 256 or 768"},
     checkBallWithinWalls},
    {{"ball-above-floor", "a commit at height 0 or below is a landing, and the serve lifts the ball to 300"},
     checkBallAboveFloor},
    {{"next-equals-current",
      "the commits copy every next field over, and the serve sets both"},
     checkNextEqualsCurrent},
    {{"players-within-walls", "the wall limits come last in a player's motion; the floor holds it at 0"},
     checkPlayersWithinWalls},
    {{"players-keep-their-side",
      "a player with x <= 528 - r ends at most at 496 - r, one with x >= 496 + r at least at 528 + r"},
     checkPlayersKeepTheirSide},
    {{"player-speeds",
      "players run at 850 or stand, jump at 750 only from within 1 pixel of the floor, and "
      "gravity only lowers their speed"},
     checkPlayerSpeeds},
    {{"person-moves-by-own-keys",
      "without the computer, a player runs by its own direction keys (the right one wins) and "
      "jumps only by its own jump key"},
     checkPersonMovesByOwnKeys},
    {{"score-by-one", "a landing gives one point to one player, and only a running step lands the ball"},
     checkScoreByOne},
    {{"serve-after-point",
      "after a point the ball stands still at 300 above the scorer's column, the players at 256 "
      "and 768, frozen for 0.25 s"},
     checkServeAfterPoint},
    {{"point-for-the-landing-side",
      "an untouched ball lands where its flight takes it; wholly left of 496 the right player "
      "scores, anywhere else the left"},
     checkPointForLandingSide},
    {{"frozen-tick-moves-nothing",
      "while the freeze is above 0 the step only counts it down; otherwise only a point sets it"},
     checkFreeze},
    {{"computer-switches",
      "keys 9 and 0 flip their switch only once the freeze has run out (at 0 or below), and each "
      "flip freezes"},
     checkComputerSwitches},
    {{"hit-lock",
      "a deflection takes the lock; it ages with each running tick and is let go only past 0.1 s"},
     checkHitLock},
    {{"hit-words",
      "words age by the tick and go once their life is below -1.5; a hit adds one word where the "
      "ball was, through a free lock"},
     checkHitWords},
    {{"live-words-bound", "one word per 0.1 s of the lock, each living 1.8 s: at most 19 alive"},
     checkLiveWordsBound},
    {{"computer-pause",
      "the computer's pause is set to 0.1 by a hit, otherwise counted down while not below 0"},
     checkComputerPause},
    {{"fade-rate", "the fade rate stays within 0 and 30720 and moves only by keys 2 (up) and 1 (down)"},
     checkFadeRate},
    {{"resting-drawing-state",
      "between ticks the tint is opaque white, the blender the game's and the target the frame"},
     checkRestingDrawingState},
    {{"escape-changes-nothing", "Escape ends the tick before anything else happens"},
     checkEscapeChangesNothing},
    {{"fixed-geometry", "the net, the two players and the ball keep their sizes for the whole game"},
     checkFixedGeometry},
    {{"ball-spin",
      "a deflection's spin is 100 times a sine, and every running tick turns the ball by the spin "
      "it began with"},
     checkBallSpin},
    {{"deflection-speed",
      "a deflected ball leaves at 500 or faster, unless lifted over the net or served after a point"},
     checkDeflectionSpeed},
    {{"word-draws",
      "each new hit word takes four draws from the world's generator, and nothing else draws from it"},
     checkWordDraws},
    {{"within-reach",
      "every world the ticks make is one a state file or a server may hand the game: fixed sizes, "
      "bodies on the court, timers and scores the game can reach"},
     checkWithinReach},
};

}  // namespace

// Built once, on the first call, from kChecks in table order; the returned reference stays valid
// for the rest of the program.
const std::vector<InvariantRule>& invariantRules() {
    static const std::vector<InvariantRule> rules = [] {
        std::vector<InvariantRule> all;
        for (const Check& check : kChecks) all.push_back(check.rule);
        return all;
    }();
    return rules;
}

Violations checkTick(const TickView& tick) {
    // The facts are worked out once and shared by every check.
    const TickFacts facts = factsOf(tick);
    Violations found;
    // Every check runs, so all the invariants a tick breaks are reported together, in table order.
    for (const Check& check : kChecks) check.check(tick, facts, found);
    return found;
}

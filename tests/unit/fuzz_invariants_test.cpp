// The fuzzer's invariant checks: each one holds on a real tick of a world set
// up for it, and fires once the world after the tick breaks its rule.

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <allegro5/keycodes.h>

#include "drawing/drawing_state.h"
#include "fuzz/invariants.h"
#include "fuzz/screen_numbers.h"
#include "sim_fixture.h"
#include "tick/tick.h"

namespace {

using sim_test::placeBall;
using sim_test::placePlayer;

// Copies of the world before and after the tick, and the screen's numbers.
struct PlayedTick {
    // The world as it stood before the tick; play() copies the caller's game here before running
    // it.
    Game before;
    // The scenery's numbers read before the tick, for rules such as fade-rate that compare the
    // screen before and after.
    ScreenNumbers screenBefore;
    TickInput input;
    // Starts as a second copy of the world before the tick and is overwritten once the tick has
    // run, so a breach can edit it without touching the game.
    Game after;
    ScreenNumbers screenAfter;
    // Builds the view the checks take, in the order before, screen before, input, after, screen
    // after.
    TickView view() const { return {before, screenBefore, input, after, screenAfter}; }
};

// Runs one real tick on the caller's game, which stays advanced afterwards, and returns copies of
// both sides of it. Frames are never painted here, because runTick gets FramePainting::Skip.
PlayedTick play(Game& game, Scenery& scenery, const TickInput& input) {
    // Both world copies start as the game before the tick, and the screen after starts empty until
    // it is read again below.
    PlayedTick tick{game, readScreen(scenery), input, game, {}};
    // A fresh key list for every tick, so no key state carries over from a tick played earlier.
    KeyList keyList;
    // The tick asks about keys through this function, which answers only from the codes the input
    // holds.
    const KeyDown keyDown = [&input](int code) { return input.holds(code); };
    runTick(game, scenery, keyList, keyDown, input.dt, FramePainting::Skip);
    tick.after = game;
    tick.screenAfter = readScreen(scenery);
    return tick;
}

// Collects the names of the broken invariants into a set, so a rule that fires twice shows once
// and its count below can only be 0 or 1.
std::set<std::string> brokenInvariants(const PlayedTick& tick) {
    std::set<std::string> names;
    for (const Violation& violation : checkTick(tick.view())) names.insert(violation.invariant);
    return names;
}

// Joins the names, each followed by a space, or gives "none" for an empty set. Comparing with
// "none" makes a failed expectation print the rules that fired.
std::string describe(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text.empty() ? "none" : text;
}

// A tick holding exactly these codes; dt defaults to kTickSeconds, so holding({}) is a plain tick
// with no key down.
TickInput holding(std::vector<int> codes, double dt = kTickSeconds) { return {dt, std::move(codes)}; }

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A world set up for the rule, the tick played on it, and how the world after
// the tick (or the screen, which the scenery is read again for) is then broken.
struct Case {
    // Must match a name from invariantRules(), which is how EveryInvariantHasACaseThatBreaksIt
    // links the two.
    const char* invariant;
    // Says how the rule is broken; it is only shown in the trace.
    const char* breach;
    // Runs on a freshly rebuilt world before the real tick, which must still break nothing.
    std::function<void(Game&)> setUp;
    TickInput input;
    // Gets the scenery as well, so a breach can change the drawing state and read the screen
    // again.
    std::function<void(Scenery&, PlayedTick&)> breakIt;
};

// Leaves the rebuilt world as it is, for rules that any ordinary tick keeps.
void nothing(Game&) {}

// The ball falls untouched onto the left half, far from everything: the
// right player scores and the ball is served at 768.
void ballLandsOnTheLeft(Game& game) {
    // Moves the left player to column 400, away from x = 100 where the ball comes down.
    placePlayer(game.players[0], 400.0, 0.0);
    // The ball starts 5 above the floor at x = 100 and falls at 1000 per second, so it lands
    // within the first tick.
    placeBall(game.ball, 100.0, 5.0, 0.0, -1000.0);
}

// The ball falls onto the left player's dome: a hit.
void ballFallsOnTheLeftPlayer(Game& game) { placeBall(game.ball, 256.0, 75.0, 0.0, -100.0); }

// Changes only the world after the tick, so the score difference the checks see changes; negative
// points take a point back.
void giveScore(PlayedTick& tick, int player, int points) { tick.after.players[player].score += points; }

// A fresh word, as a hit at (x, y) makes it.
HitWord wordAt(int x, int y) {
    RandomDraws draws;
    return HitWord(x, y, draws);
}

// Built once on first use and shared by both tests that read it; every case names one invariant,
// the world it starts from, the input and the breach.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"finite-numbers", "a NaN speed", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.vx = kNaN; }},
        {"finite-numbers", "an infinite word age", ballFallsOnTheLeftPlayer, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.words.back().life = -INFINITY; }},
        {"ball-within-walls", "centre less than a radius from the left wall", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.x = t.after.ball.nextX = t.after.ball.radius - 0.5; }},
        {"ball-within-walls", "centre past the right wall", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.x = t.after.ball.nextX = 1024.0; }},
        {"ball-above-floor", "left on the floor", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.y = t.after.ball.nextY = 0.0; }},
        {"next-equals-current", "a player's next column left behind", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.players[1].nextX += 1.0; }},
        {"next-equals-current", "the ball's next rotation left behind", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.nextAngle += 1.0; }},
        {"players-within-walls", "a player into the left wall", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.players[0].x = t.after.players[0].nextX = 59.0; }},
        {"players-within-walls", "a player under the floor", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.players[1].y = t.after.players[1].nextY = -0.5; }},
        {"players-keep-their-side", "the left player's edge past column 496",
         [](Game& g) { placePlayer(g.players[0], 430.0, 0.0, 850.0); }, holding({ALLEGRO_KEY_D}),
         [](Scenery&, PlayedTick& t) { t.after.players[0].x = t.after.players[0].nextX = 437.0; }},
        {"players-keep-their-side", "the right player's edge past column 528",
         [](Game& g) { placePlayer(g.players[1], 590.0, 0.0, -850.0); }, holding({ALLEGRO_KEY_LEFT}),
         [](Scenery&, PlayedTick& t) { t.after.players[1].x = t.after.players[1].nextX = 587.5; }},
        {"player-speeds", "running at a speed of its own", nothing, holding({ALLEGRO_KEY_D}),
         [](Scenery&, PlayedTick& t) { t.after.players[0].vx = t.after.players[0].nextVx = 849.0; }},
        {"player-speeds", "rising in mid-air",
         [](Game& g) { placePlayer(g.players[1], 768.0, 100.0, 0.0, -20.0); }, holding({ALLEGRO_KEY_UP}),
         [](Scenery&, PlayedTick& t) { t.after.players[1].vy = t.after.players[1].nextVy = 750.0; }},
        {"person-moves-by-own-keys", "running left with D held", nothing, holding({ALLEGRO_KEY_D}),
         [](Scenery&, PlayedTick& t) { t.after.players[0].vx = t.after.players[0].nextVx = -850.0; }},
        {"person-moves-by-own-keys", "moved by the other player's key", nothing, holding({ALLEGRO_KEY_A}),
         [](Scenery&, PlayedTick& t) { t.after.players[1].vx = t.after.players[1].nextVx = -850.0; }},
        {"person-moves-by-own-keys", "not jumping with W held on the floor", nothing, holding({ALLEGRO_KEY_W}),
         [](Scenery&, PlayedTick& t) { t.after.players[0].vy = t.after.players[0].nextVy = -15.0; }},
        {"score-by-one", "two points at once", ballLandsOnTheLeft, holding({}),
         [](Scenery&, PlayedTick& t) { giveScore(t, 1, 1); }},
        {"score-by-one", "a point to each player", ballLandsOnTheLeft, holding({}),
         [](Scenery&, PlayedTick& t) { giveScore(t, 0, 1); }},
        {"score-by-one", "a point while frozen", [](Game& g) { g.pauseTimer = 0.25; }, holding({}),
         [](Scenery&, PlayedTick& t) { giveScore(t, 0, 1); }},
        {"serve-after-point", "served over the wrong half", ballLandsOnTheLeft, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.x = t.after.ball.nextX = 256.0; }},
        {"serve-after-point", "served still moving", ballLandsOnTheLeft, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.vy = t.after.ball.nextVy = -15.0; }},
        {"serve-after-point", "no freeze after the point", ballLandsOnTheLeft, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.pauseTimer = -1.0; }},
        {"serve-after-point", "a player left where it was", ballLandsOnTheLeft, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.players[0].x = t.after.players[0].nextX = 400.0; }},
        // Served consistently for the wrong scorer: only the landing tells.
        {"point-for-the-landing-side", "the left player scores a ball down on the left half",
         ballLandsOnTheLeft, holding({}),
         [](Scenery&, PlayedTick& t) {
             // Takes the right player's real point back and gives it to the left one, so exactly
             // one point was still scored.
             giveScore(t, 1, -1);
             giveScore(t, 0, 1);
             // Serves at 256 instead of 768, keeping the serve in line with the left player
             // scoring; only where the ball landed still shows the breach.
             t.after.ball.x = t.after.ball.nextX = 256.0;
         }},
        {"point-for-the-landing-side", "a ball that came down without a point", ballLandsOnTheLeft,
         holding({}), [](Scenery&, PlayedTick& t) { giveScore(t, 1, -1); }},
        {"frozen-tick-moves-nothing", "the ball moved while frozen", [](Game& g) { g.pauseTimer = 0.25; },
         holding({}), [](Scenery&, PlayedTick& t) { t.after.ball.y = t.after.ball.nextY = 299.0; }},
        {"frozen-tick-moves-nothing", "the freeze not counted down", [](Game& g) { g.pauseTimer = 0.25; },
         holding({}), [](Scenery&, PlayedTick& t) { t.after.pauseTimer = 0.25; }},
        {"frozen-tick-moves-nothing", "a word aged while frozen",
         [](Game& g) {
             // Starts with a hit so that there is a word to watch.
             ballFallsOnTheLeftPlayer(g);
             // One step on its own, before the played tick, so the word already exists when the
             // freeze starts.
             g.step({}, kTickSeconds);  // makes a word
             // Freezes the game so the played tick is a frozen one, during which the word must not
             // age.
             g.pauseTimer = 0.1;
         },
         holding({}), [](Scenery&, PlayedTick& t) { t.after.words.back().life -= kTickSeconds; }},
        {"frozen-tick-moves-nothing", "an unfrozen tick set the freeze without a point", nothing,
         holding({}), [](Scenery&, PlayedTick& t) { t.after.pauseTimer = 0.25; }},
        {"computer-switches", "key 9 ignored with the freeze below 0", nothing, holding({ALLEGRO_KEY_9}),
         [](Scenery&, PlayedTick& t) { t.after.leftComputer = false; }},
        {"computer-switches", "key 0 ignored with the freeze run out at exactly 0",
         [](Game& g) { g.pauseTimer = 0.0; }, holding({ALLEGRO_KEY_0}),
         [](Scenery&, PlayedTick& t) { t.after.rightComputer = false; }},
        {"computer-switches", "keys 9 and 0 both flip in one tick", nothing,
         holding({ALLEGRO_KEY_9, ALLEGRO_KEY_0}), [](Scenery&, PlayedTick& t) { t.after.rightComputer = true; }},
        {"computer-switches", "key 0 flips while frozen", [](Game& g) { g.pauseTimer = 0.1; },
         holding({ALLEGRO_KEY_0}), [](Scenery&, PlayedTick& t) { t.after.rightComputer = true; }},
        {"hit-lock", "let go before 0.1 s",
         [](Game& g) {
             // With the lock set at age 0.05, one played tick is meant to leave its age below the
             // 0.1 s the breach names, so the real tick keeps the lock.
             g.ball.hitLock = true;
             // Releasing it afterwards is the breach.
             g.ball.hitLockAge = 0.05;
         },
         holding({}),
         [](Scenery&, PlayedTick& t) {
             // Lets go of the lock and clears its age, as if it had run its course too early.
             t.after.ball.hitLock = false;
             t.after.ball.hitLockAge = 0.0;
         }},
        {"hit-lock", "held past 0.1 s",
         [](Game& g) {
             // At age 0.095, one tick carries the age past 0.1 s, so the real tick must release
             // the lock.
             g.ball.hitLock = true;
             g.ball.hitLockAge = 0.095;
         },
         holding({}),
         [](Scenery&, PlayedTick& t) {
             // Keeps the lock with its age advanced by a tick, which is the breach.
             t.after.ball.hitLock = true;
             t.after.ball.hitLockAge = 0.095 + kTickSeconds;
         }},
        {"hit-words", "two words from one hit", ballFallsOnTheLeftPlayer, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.words.push_back(t.after.words.back()); }},
        {"hit-words", "a word through a held lock",
         [](Game& g) {
             // The ball still lands on the dome, but with the lock already held the real tick
             // makes no word.
             ballFallsOnTheLeftPlayer(g);
             // Setting the lock by hand makes this the one case where the hit must not make a
             // word.
             g.ball.hitLock = true;
         },
         holding({}),
         [](Scenery&, PlayedTick& t) { t.after.words.push_back(wordAt(256, 75)); }},
        {"hit-words", "the word away from the ball", ballFallsOnTheLeftPlayer, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.words.back().y += 10; }},
        {"hit-words", "an expired word kept",
         [](Game& g) {
             // Makes a word with one step.
             ballFallsOnTheLeftPlayer(g);
             // The word made by this step is the one the played tick has to drop.
             g.step({}, kTickSeconds);
             // Puts the word's life half a tick above -1.5, so the played tick lowers it to -1.5
             // minus half a tick.
             g.words.back().life = -1.5 + kTickSeconds / 2;
             // Moves the ball off to (900, 300) so the played tick makes no new hit and no new
             // word.
             placeBall(g.ball, 900.0, 300.0);
         },
         holding({}),
         [](Scenery&, PlayedTick& t) {
             // Puts the dropped word back, aged by one tick, as if it had been kept.
             t.after.words = t.before.words;
             // Ages the restored word by one tick, so only keeping it is wrong.
             t.after.words.back().life -= kTickSeconds;
         }},
        {"hit-words", "a word that did not age",
         [](Game& g) {
             // A word exists and the ball is moved away, so the played tick only ages it.
             ballFallsOnTheLeftPlayer(g);
             g.step({}, kTickSeconds);
             // With the ball away at (900, 300), the played tick makes no new hit.
             placeBall(g.ball, 900.0, 300.0);
         },
         holding({}), [](Scenery&, PlayedTick& t) { t.after.words.back().life += kTickSeconds; }},
        {"live-words-bound", "twenty words alive", nothing, holding({}),
         [](Scenery&, PlayedTick& t) {
             // Replaces every word, so exactly twenty are alive after the tick.
             t.after.words.clear();
             // All twenty sit at the same point; only how many there are matters.
             for (int i = 0; i < 20; ++i) t.after.words.push_back(wordAt(256, 300));
         }},
        {"computer-pause", "the pause not counted down", [](Game& g) { g.aiDelay = 0.05; }, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.aiDelay = 0.05; }},
        {"computer-pause", "a pause below 0 counted on", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.aiDelay -= kTickSeconds; }},
        {"fade-rate", "key 2 lowers the rate", nothing, holding({ALLEGRO_KEY_2}),
         [](Scenery&, PlayedTick& t) { t.screenAfter.fadeRate = t.screenBefore.fadeRate - 1; }},
        {"fade-rate", "the rate moves with no key", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.screenAfter.fadeRate += 1; }},
        {"fade-rate", "the rate past its top", nothing, holding({ALLEGRO_KEY_2}),
         [](Scenery&, PlayedTick& t) {
             // Both sides are set by hand, so the real rate before the tick plays no part.
             t.screenBefore.fadeRate = 30720;
             // One above 30720 while key 2 is held.
             t.screenAfter.fadeRate = 30721;
         }},
        {"resting-drawing-state", "a word's tint left in force", nothing, holding({}),
         [](Scenery& scenery, PlayedTick& t) {
             // Leaves a tint in force after the tick and reads the screen with it still in force.
             drawing::setTint(255, 255, 200, 128);
             // The screen is read while the tint is still set, so the breach is recorded in
             // screenAfter.
             t.screenAfter = readScreen(scenery);
             // Restores opaque white right after the read, so the broken state is held only in
             // screenAfter.
             drawing::setOpaqueWhite();
         }},
        {"resting-drawing-state", "a sprite left as the target", nothing, holding({}),
         [](Scenery& scenery, PlayedTick& t) {
             // Targets the ball sprite instead of the frame canvas, reads the screen, then targets
             // the canvas again.
             al_set_target_bitmap(scenery.ballSprite.get());
             t.screenAfter = readScreen(scenery);
             // Targets the frame canvas again once the screen has been read, so the breach stays
             // only in screenAfter.
             drawing::targetFrameCanvas();
         }},
        {"escape-changes-nothing", "the ball turned", nothing, holding({ALLEGRO_KEY_ESCAPE, ALLEGRO_KEY_D}),
         [](Scenery&, PlayedTick& t) { t.after.ball.angle = t.after.ball.nextAngle = 1.0; }},
        {"escape-changes-nothing", "the frame painted", nothing, holding({ALLEGRO_KEY_ESCAPE}),
         [](Scenery&, PlayedTick& t) {
             // Different canvas numbers before and after stand for a frame painted during a tick
             // that held Escape.
             t.screenBefore.canvas = 1;
             t.screenAfter.canvas = 2;
         }},
        {"fixed-geometry", "a taller net", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.net.top = 61.0; }},
        {"fixed-geometry", "a smaller ball", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.radius -= 1.0; }},
        {"ball-spin", "a spin past a full step", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.nextSpin = 100.5; }},
        {"ball-spin", "turned by more than its spin", ballFallsOnTheLeftPlayer, holding({}),
         [](Scenery&, PlayedTick& t) {
             // Turns the ball one unit more than before.angle plus its spin.
             t.after.ball.angle = t.after.ball.nextAngle = t.before.ball.angle + t.after.ball.nextSpin + 1.0;
         }},
        {"word-draws", "a draw taken without a hit", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.wordDraws.next(); }},
        {"word-draws", "a hit that took a fifth draw", ballFallsOnTheLeftPlayer, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.wordDraws.next(); }},
        {"deflection-speed", "a hit that leaves slowly", ballFallsOnTheLeftPlayer, holding({}),
         [](Scenery&, PlayedTick& t) {
             // Leaves the hit with no sideways speed and 499 upwards, a total speed of 499.
             t.after.ball.vx = t.after.ball.nextVx = 0.0;
             t.after.ball.vy = t.after.ball.nextVy = 499.0;
         }},
        {"deflection-speed", "a net face that returns the ball slowly",
         [](Game& g) { placeBall(g.ball, 480.0, 30.0, 300.0, 0.0); }, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.ball.vx = t.after.ball.nextVx = -450.0; }},
        {"within-reach", "a score next to overflowing", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.players[1].score = t.before.players[1].score = 2147483646; }},
        {"within-reach", "the computer pressing the other side's keys", nothing, holding({}),
         [](Scenery&, PlayedTick& t) { t.after.leftKeys = t.after.rightKeys; }},
    };
    // The same vector is returned on every call.
    return all;
}

// The fixture supplies game, scenery and rebuildWorld(); the empty subclass names the tests.
class InvariantTest : public sim_test::WorldTest {};

// Runs every case in turn in one test, starting each from a rebuilt world.
TEST_F(InvariantTest, EachHoldsOnARealTickAndFiresWhenItsRuleIsBroken) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.invariant) + ": " + c.breach);
        // Rebuilds the world so no case inherits the state a previous case left behind.
        rebuildWorld();
        c.setUp(*game);
        PlayedTick tick = play(*game, *scenery, c.input);
        // The real tick must break nothing, so a rule that fires after the breach is answering to
        // the breach.
        EXPECT_EQ(describe(brokenInvariants(tick)), "none");
        // Breaks the copies in the played tick, or re-reads the screen; the game itself is left as
        // the tick left it.
        c.breakIt(*scenery, tick);
        // Only the named rule is required to fire; others that the same breach breaks are allowed.
        EXPECT_EQ(brokenInvariants(tick).count(c.invariant), 1u)
            << "broken: " << describe(brokenInvariants(tick));
    }
}

// Links the rule list with the cases. Every rule needs a case that breaks it, and every rule's
// text must be longer than 20 characters.
TEST(InvariantList, EveryInvariantHasACaseThatBreaksIt) {
    std::set<std::string> tested;
    for (const Case& c : cases()) tested.insert(c.invariant);
    for (const InvariantRule& rule : invariantRules()) {
        // tested is a set, so the count is 1 if any case names the rule and 0 otherwise.
        EXPECT_EQ(tested.count(rule.name), 1u) << rule.name;
        EXPECT_GT(std::string(rule.rule).size(), 20u) << rule.name;
    }
}

// A player pressed against the right wall and moved by a tick of 7e-17 s
// ends a rounding step past 964, yet its edge x + 60 rounds to 1024 and the
// wall rule lets it be: the invariant must judge the edge as the rule does.
TEST_F(InvariantTest, WallsAreJudgedByTheEdgeAsTheRuleComputesIt) {
    // The right player starts with its right edge at 964 + 60 = 1024 and runs right at 850.
    placePlayer(game->players[1], 964.0, 0.0, 850.0);
    // A tick this short moves the player only by rounding, as the next two expectations pin down.
    const PlayedTick tick = play(*game, *scenery, holding({ALLEGRO_KEY_RIGHT}, 7.1442789506304849e-17));
    EXPECT_GT(tick.after.players[1].x, 964.0);
    // The exact sum of x and 60 is greater than 1024, but the computed double rounds to exactly
    // 1024.
    EXPECT_EQ(tick.after.players[1].x + 60.0, 1024.0);
    EXPECT_EQ(describe(brokenInvariants(tick)), "none");
}

// The set-ups above must really reach the situations they are named for.
TEST_F(InvariantTest, TheSetUpsReachTheirSituations) {
    // Checks the set-ups on their own, since the cases only check that a real tick breaks nothing.
    ballLandsOnTheLeft(*game);
    PlayedTick landing = play(*game, *scenery, holding({}));
    EXPECT_EQ(landing.after.players[1].score, 1);
    // The ball is served at 768 after the right player's point.
    EXPECT_EQ(landing.after.ball.x, 768.0);

    // Starts again from a fresh world so the hit is not affected by the landing above.
    rebuildWorld();
    ballFallsOnTheLeftPlayer(*game);
    PlayedTick hit = play(*game, *scenery, holding({}));
    EXPECT_EQ(hit.after.words.size(), 1u);
    // The checks count exactly one new word too, agreeing with the words list.
    EXPECT_EQ(newWordCount(hit.view()), 1);
}

}  // namespace

// Gamepads: a pad's state as key codes, the pads' seats as pads come and go,
// and pads playing through the real tick.

#include <map>
#include <set>
#include <vector>

#include <allegro5/keycodes.h>

#include "core/court.h"
#include "devices/gamepad.h"
#include "devices/gamepads.h"
#include "tick/tick.h"
#include "world_fixture.h"

namespace {

using volley_test::HeadlessWorld;

const PadBinding kLeftBinding{kLeftPlayerKeys, ALLEGRO_KEY_9};

PadStick stick(float x, float y) { return {x, y, false}; }
PadStick directionPad(float x, float y) { return {x, y, true}; }

TEST(PadKeyCodesTest, StickAndButtonsBecomeThePlayersKeys) {
    const int A = ALLEGRO_KEY_A, D = ALLEGRO_KEY_D, W = ALLEGRO_KEY_W, nine = ALLEGRO_KEY_9;
    struct Case {
        const char* name;
        PadState pad;
        KeyList codes;
    };
    const Case cases[] = {
        {"at rest", {{stick(0, 0)}, {false, false}}, {}},
        {"inside the dead zone", {{stick(-0.5f, 0.5f)}, {}}, {}},
        {"just past it, left", {{stick(-0.51f, 0)}, {}}, {A}},
        {"right", {{stick(1, 0)}, {}}, {D}},
        {"up jumps", {{stick(0, -0.8f)}, {}}, {W}},
        {"down is nothing", {{stick(0, 1)}, {}}, {}},
        {"up and left together", {{stick(-0.7f, -0.7f)}, {}}, {A, W}},
        {"jump button", {{stick(0, 0)}, {true}}, {W}},
        {"up and the jump button are one jump", {{stick(0, -1)}, {true}}, {W}},
        {"switch button", {{stick(0, 0)}, {false, true}}, {nine}},
        {"run right, jump and switch", {{stick(1, 0)}, {true, true, true}}, {D, W, nine}},
        {"buttons past the switch press nothing", {{stick(0, 0)}, {false, false, true, true}}, {}},
        {"no stick: buttons still work", {{}, {true, true}}, {W, nine}},
        {"no stick, no buttons", {{}, {}}, {}},
        {"a second analogue stick steers nothing", {{stick(0, 0), stick(-1, -1)}, {}}, {}},
        {"a trigger resting at one end presses nothing", {{stick(0, 0), stick(-1, 0)}, {}}, {}},
        {"the direction pad steers", {{stick(0, 0), stick(0, 0), directionPad(-1, -1)}, {}}, {A, W}},
        {"stick left, direction pad right: both held",
         {{stick(-1, 0), directionPad(1, 0)}, {}}, {A, D}},
        {"a pad whose only stick is its direction pad", {{directionPad(1, 0)}, {}}, {D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(padKeyCodes(c.pad, kLeftBinding), c.codes);
    }
}

TEST(PadKeyCodesTest, TheRightSidesPadHoldsTheRightPlayersKeysAndZero) {
    const PadState pad{{stick(-1, -1)}, {false, true}};
    EXPECT_EQ(padKeyCodes(pad, {kRightPlayerKeys, ALLEGRO_KEY_0}),
              (KeyList{ALLEGRO_KEY_LEFT, ALLEGRO_KEY_UP, ALLEGRO_KEY_0}));
}

// Pads for the seats: their ids are the addresses of these.
int padA, padB, padC;

TEST(GamepadsSeatTest, PadsKeepTheirSidesAsOthersComeAndGo) {
    struct Step {
        const char* name;
        std::vector<PadId> connected;
        PadId left, right;
    };
    const Step steps[] = {
        {"none", {}, nullptr, nullptr},
        {"the first pad plays left", {&padA}, &padA, nullptr},
        {"the second plays right", {&padA, &padB}, &padA, &padB},
        {"a third waits", {&padA, &padB, &padC}, &padA, &padB},
        // The driver now numbers B first: B must not take over the left player.
        {"the left pad unplugged", {&padB, &padC}, &padC, &padB},
        {"the right pad unplugged", {&padC}, &padC, nullptr},
        {"a pad plugged in takes the free side", {&padC, &padA}, &padC, &padA},
        {"all unplugged", {}, nullptr, nullptr},
    };
    Gamepads pads;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        pads.seat(step.connected);
        EXPECT_EQ(pads.seats[0], step.left);
        EXPECT_EQ(pads.seats[1], step.right);
    }
}

// Pads whose states the test sets; reading a pad that is not plugged in fails.
struct FakePads {
    std::map<PadId, PadState> plugged;

    std::vector<PadId> connected() const {
        std::vector<PadId> ids;
        for (const auto& entry : plugged) ids.push_back(entry.first);
        return ids;
    }
    PadState read(PadId pad) const {
        const auto found = plugged.find(pad);
        if (found == plugged.end()) {
            ADD_FAILURE() << "a pad that is no longer plugged in was read";
            return {};
        }
        return found->second;
    }
};

KeyDown keyboardHolding(const std::vector<int>& codes) {
    const std::set<int> held(codes.begin(), codes.end());
    return [held](int code) { return held.count(code) != 0; };
}

class GamepadTickTest : public HeadlessWorld {
protected:
    // One tick as the shell runs it: the pads sampled, then the tick.
    TickEnd tick(const KeyDown& keyboard) {
        pads.sample([this](PadId pad) { return fake.read(pad); });
        return runTick(*game, *scenery, keyList, keyboardOrPads(keyboard, pads), kTickSeconds,
                       FramePainting::Skip);
    }

    FakePads fake;
    Gamepads pads;
    KeyList keyList;
};

TEST_F(GamepadTickTest, AKeyAndItsButtonHeldTogetherAreOnePressInTheKeyboardsOrder) {
    fake.plugged[&padA] = {{stick(1, 0)}, {true}};    // left player: right and jump
    fake.plugged[&padB] = {{stick(-1, 0)}, {false}};  // right player: left
    pads.seat(fake.connected());
    const KeyDown keyboard = keyboardHolding({ALLEGRO_KEY_W, ALLEGRO_KEY_A, ALLEGRO_KEY_UP});
    ASSERT_EQ(tick(keyboard), TickEnd::Continue);
    // Left, Up from the right side; then A, D, W, W listed once.
    EXPECT_EQ(keyList, (KeyList{ALLEGRO_KEY_LEFT, ALLEGRO_KEY_UP, ALLEGRO_KEY_A, ALLEGRO_KEY_D,
                                ALLEGRO_KEY_W}));
}

TEST_F(GamepadTickTest, TheSwitchButtonsActAsNineAndZeroWithTheirLock) {
    fake.plugged[&padA] = {{}, {false, true}};
    fake.plugged[&padB] = {{}, {false, true}};
    pads.seat(fake.connected());
    tick(keyboardHolding({}));
    // As with 9 and 0 pressed together: the left switch takes the lock first.
    EXPECT_TRUE(game->leftComputer);
    EXPECT_FALSE(game->rightComputer);
    EXPECT_EQ(keyList, KeyList{});  // switches are no movement keys
}

// A rally goes on through a pad unplugged while its player runs, and the pad
// plugged in again takes its side back.
TEST_F(GamepadTickTest, APadUnpluggedMidRallyLetsGoOfItsKeysAndPlayGoesOn) {
    fake.plugged[&padA] = {{stick(1, 0)}, {false}};   // the left player runs right
    fake.plugged[&padB] = {{stick(0, 0)}, {false}};
    pads.seat(fake.connected());
    for (int i = 0; i < 30; ++i) ASSERT_EQ(tick(keyboardHolding({})), TickEnd::Continue);
    EXPECT_DOUBLE_EQ(leftPlayer().vx, 850.0);
    const double ranTo = leftPlayer().x;
    EXPECT_GT(ranTo, kLeftStartColumn + 100.0);

    fake.plugged.erase(&padA);
    pads.seat(fake.connected());  // the driver's configuration event
    EXPECT_EQ(pads.seats[0], nullptr);
    EXPECT_EQ(pads.seats[1], &padB);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(tick(keyboardHolding({})), TickEnd::Continue);
    EXPECT_DOUBLE_EQ(leftPlayer().vx, 0.0);
    EXPECT_DOUBLE_EQ(leftPlayer().x, ranTo);

    // The keyboard still plays that side, and the other pad its own.
    fake.plugged[&padB] = {{stick(-1, 0)}, {false}};
    tick(keyboardHolding({ALLEGRO_KEY_A}));
    EXPECT_DOUBLE_EQ(leftPlayer().vx, -850.0);
    EXPECT_DOUBLE_EQ(rightPlayer().vx, -850.0);

    fake.plugged[&padC] = {{stick(1, 0)}, {false}};
    pads.seat(fake.connected());
    EXPECT_EQ(pads.seats[0], &padC);
    tick(keyboardHolding({}));
    EXPECT_DOUBLE_EQ(leftPlayer().vx, 850.0);
}

}  // namespace

// Full screen: where the frame lands on a display of any size, and the keys
// that switch to it.

#include <set>
#include <vector>

#include <allegro5/keycodes.h>
#include <gtest/gtest.h>

#include "devices/full_screen.h"

namespace {

TEST(FitFrameTest, TheFrameKeepsItsShapeCentredBetweenBlackBars) {
    struct Case {
        int width, height;
        FrameFit fit;
    };
    const Case cases[] = {
        {1024, 600, {0, 0, 1024, 600}},
        {1280, 800, {0, 25, 1280, 750}},     // wider frame than screen: bars above and below
        {1920, 1080, {38, 0, 1843, 1080}},   // wider screen: bars left and right
        {2048, 1200, {0, 0, 2048, 1200}},    // twice the size
        {800, 600, {0, 65, 800, 469}},       // a window made smaller
        {1, 1, {0, 0, 1, 1}},
        {0, 600, {0, 0, 0, 0}},              // a window with no width shows nothing
        {-5, -5, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const FrameFit fit = fitFrame(c.width, c.height);
        EXPECT_EQ(fit.x, c.fit.x);
        EXPECT_EQ(fit.y, c.fit.y);
        EXPECT_EQ(fit.width, c.fit.width);
        EXPECT_EQ(fit.height, c.fit.height);
    }
}

TEST(FullScreenKeysTest, F11OrAltEnterCountOncePerPress) {
    struct Tick {
        std::vector<int> held;
        bool switches;
    };
    const int F11 = ALLEGRO_KEY_F11, alt = ALLEGRO_KEY_ALT, altGr = ALLEGRO_KEY_ALTGR,
              enter = ALLEGRO_KEY_ENTER, padEnter = ALLEGRO_KEY_PAD_ENTER;
    const Tick ticks[] = {
        {{}, false},
        {{F11}, true},
        {{F11}, false},           // held: not again
        {{F11, alt, enter}, false},
        {{}, false},
        {{enter}, false},         // Enter alone
        {{alt}, false},
        {{alt, enter}, true},     // Alt held, then Enter
        {{alt}, false},
        {{alt, enter}, true},     // Enter again with Alt still down
        {{}, false},
        {{altGr, padEnter}, true},
        {{}, false},
        {{ALLEGRO_KEY_F10, ALLEGRO_KEY_LCTRL, enter}, false},
    };
    FullScreenKeys keys;
    int index = 0;
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(testing::Message() << "tick " << index++);
        const std::set<int> held(tick.held.begin(), tick.held.end());
        EXPECT_EQ(keys.pressed([&held](int code) { return held.count(code) != 0; }), tick.switches);
    }
}

}  // namespace

#pragma once

// A real Game and its Scenery built headless on a 1024 x 600 memory canvas,
// plus the small pixel and working-directory helpers the world and painter
// tests share.

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <allegro5/allegro.h>

#include "core/tick_rate.h"
#include "drawing/drawing_state.h"
#include "drawing/target_scope.h"
#include "render/scenery.h"
#include "startup/startup.h"
#include "world/game.h"

namespace volley_test {

struct Rgba {
    int r;
    int g;
    int b;
    int a;
};

inline Rgba pixelAt(ALLEGRO_BITMAP* bitmap, int x, int y) {
    unsigned char r, g, b, a;
    al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
    return {r, g, b, a};
}

inline void putPixel(ALLEGRO_BITMAP* bitmap, int x, int y, ALLEGRO_COLOR colour) {
    drawing::ScopedDrawingTarget onBitmap(bitmap);
    al_put_pixel(x, y, colour);
}

// Replaces every pixel, whatever the blender, and keeps the drawing target.
inline void fillBitmap(ALLEGRO_BITMAP* bitmap, ALLEGRO_COLOR colour) {
    drawing::ScopedDrawingTarget onBitmap(bitmap);
    al_clear_to_color(colour);
}

inline bool sameRgb(const Rgba& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; }

// A fresh empty directory made the working directory; the old one comes back
// (and the directory goes away) when this goes out of scope, so a failing
// assertion cannot leave later tests looking for data files in the wrong place.
class ScopedTempWorkingDirectory {
public:
    ScopedTempWorkingDirectory() {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here)) previous = here;
        char pattern[] = "/tmp/volley-test-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
        entered = !path.empty() && chdir(path.c_str()) == 0;
    }
    ~ScopedTempWorkingDirectory() {
        if (!previous.empty() && chdir(previous.c_str()) != 0) std::abort();
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    ScopedTempWorkingDirectory(const ScopedTempWorkingDirectory&) = delete;
    ScopedTempWorkingDirectory& operator=(const ScopedTempWorkingDirectory&) = delete;

    bool ok() const { return entered; }

private:
    std::string previous;
    std::string path;
    bool entered = false;
};

const char* const kProgram = "volley_tests";

// A 1024 x 600 frame canvas in the resting drawing state (opaque white tint,
// the canvas as target), as between two frames, made by the game's start-up.
class HeadlessCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openStage(kProgram, stage));
        canvas = stage.canvas.get();
        drawing::setOpaqueWhite();
    }

    Stage stage;
    ALLEGRO_BITMAP* canvas = nullptr;
};

// Builds the world the way the shell does: the frame canvas first, then the
// Scenery from the data files in the working directory and the Game with its
// ball's size, then the resting tint.
class HeadlessWorld : public HeadlessCanvas {
protected:
    void SetUp() override {
        HeadlessCanvas::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(buildWorld(kProgram, stage)) << "run from the directory holding the data files";
        drawing::setOpaqueWhite();
    }

    // A fresh world for the next case of a table.
    void rebuildWorld() { game.emplace(scenery->ballRadius()); }

    Ball& ball() { return game->ball; }
    Player& leftPlayer() { return game->players[0]; }
    Player& rightPlayer() { return game->players[1]; }

    std::optional<Game>& game = stage.game;
    std::optional<Scenery>& scenery = stage.scenery;
};

}  // namespace volley_test

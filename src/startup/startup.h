#pragma once

#include <optional>

#include <allegro5/allegro.h>

#include "drawing/frame_canvas.h"
#include "render/scenery.h"
#include "world/game.h"

// The one start-up of the game, its tools and its tests. Each step writes one
// line naming what failed to standard error, "PROGRAM: cannot ...", and
// returns false; the caller then exits with status 1.

enum class Screen { Window, Headless };

// What the game runs on: the world and the scenery that draws it, side by
// side. Members go last to first: the scenery before the canvas it paints on.
struct Stage {
    ALLEGRO_DISPLAY* display = nullptr;  // none when headless; the library's exit handler closes it
    drawing::CanvasPtr canvas;
    std::optional<Scenery> scenery;
    std::optional<Game> game;
};

// Starts Allegro with its exit handler, the image, primitives and font
// add-ons, and in a window the keyboard. Headless, every bitmap made later is
// a memory bitmap and no display is needed.
bool startLibrary(Screen screen, const char* program);

// Makes the frame canvas of a stage with no window.
bool openStage(const char* program, Stage& stage);

// The same on the window its caller opened after startLibrary (the devices'
// openGameWindow): start-up links no device, so a tool that draws to memory
// links none either. Null, the window could not be opened: said here, as every
// program says it.
bool openWindowStage(ALLEGRO_DISPLAY* window, const char* program, Stage& stage);

// Builds the scenery from the data files in the working directory onto the
// stage, and the world with the ball's size it read. A file that cannot be
// read is reported after the scenery's own messages, one line each, naming the
// working directory.
bool buildWorld(const char* program, Stage& stage);

// All of the above with no window, then the resting drawing state (the opaque
// white tint): the start-up of every program that draws to memory alone.
bool startStage(const char* program, Stage& stage);

// Writes "PROGRAM: cannot WHAT" to standard error.
void reportStartupFailure(const char* program, const char* what);

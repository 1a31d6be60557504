/*
 * Starts the program in steps that each report their own failure. These are the Allegro library
 * and add-ons, the frame canvas with or without a window, then the scenery and the world built
 * from its ball radius. startStage chains the headless steps and stops at the first one that
 * fails.
 */
#include "startup/startup.h"

#include <cstdio>
#include <cstdlib>

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include "drawing/drawing_state.h"
#include "startup/data_check.h"

void reportStartupFailure(const char* program, const char* what) {
    std::fprintf(stderr, "%s: cannot %s\n", program, what);
}

bool startLibrary(Screen screen, const char* program) {
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) {
        reportStartupFailure(program, "start the Allegro library");
        return false;
    }
    // Only a window reads keys, so headless programs need no keyboard.
    if (screen == Screen::Window && !al_install_keyboard()) {
        reportStartupFailure(program, "open the keyboard");
        return false;
    }
    if (!al_init_image_addon() || !al_init_primitives_addon() || !al_init_font_addon() ||
        !al_init_ttf_addon()) {
        reportStartupFailure(program, "start Allegro's image, primitives and font add-ons");
        return false;
    }
    // Set after the add-ons start, so that every bitmap made after this call lives in memory.
    if (screen == Screen::Headless) al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    return true;
}

bool openStage(const char* program, Stage& stage) {
    stage.canvas = drawing::createFrameCanvas();
    if (!stage.canvas) {
        reportStartupFailure(program, "create the 1024 x 600 frame canvas");
        return false;
    }
    return true;
}

bool openWindowStage(ALLEGRO_DISPLAY* window, const char* program, Stage& stage) {
    if (!window) {
        reportStartupFailure(program, "open a 1024 x 600 window (is an X display running and DISPLAY set?)");
        return false;
    }
    stage.display = window;
    return openStage(program, stage);
}

bool buildWorld(const char* program, Stage& stage) {
    // The old world goes before the scenery is replaced. The scenery is built first because the
    // world is built with its ball radius.
    stage.game.reset();
    stage.scenery.emplace();
    stage.game.emplace(stage.scenery->ballRadius());
    // The world is built even with files missing; only the report decides the result.
    return reportMissingDataFiles(*stage.scenery, program);
}

bool startStage(const char* program, Stage& stage) {
    if (!startLibrary(Screen::Headless, program) || !openStage(program, stage) ||
        !buildWorld(program, stage)) {
        return false;
    }
    drawing::setOpaqueWhite();
    return true;
}

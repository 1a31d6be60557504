#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <allegro5/allegro.h>

#include "events.h"
#include "platform/platform.h"

// A handle stands for one of the platform's pad slots. Handles live as long
// as the process, so one kept across a reconfiguration stays valid and goes
// on standing for the same pad while it stays connected; one whose pad has
// gone reads as at rest.
struct ALLEGRO_JOYSTICK {
    int slot = 0;
    bool connected = false;
};

namespace runtime {

struct Blender {
    int op = ALLEGRO_ADD, source = ALLEGRO_ONE, destination = ALLEGRO_INVERSE_ALPHA;
    int alphaOp = ALLEGRO_ADD, alphaSource = ALLEGRO_ONE, alphaDestination = ALLEGRO_INVERSE_ALPHA;
};

class OpaqueMix;

// Everything the runtime keeps from one call to the next, in one value: the
// library's calls and the platform's files each read and write their part
// here, and nowhere else. What is worked out once and never changes (tables,
// the clock's start) stays beside the code that uses it. One thread calls.
struct RuntimeState {
    RuntimeState();
    ~RuntimeState();
    RuntimeState(const RuntimeState&) = delete;
    RuntimeState& operator=(const RuntimeState&) = delete;

    // What every drawing call shares, as the library keeps it: the target
    // bitmap, the blender and the flags of new bitmaps.
    struct Drawing {
        ALLEGRO_BITMAP* target = nullptr;
        Blender blender;
        int newBitmapFlags = 0;
    } drawing;

    // The last version handed to a bitmap's pixels: no two bitmaps share one.
    struct Bitmaps {
        uint64_t lastVersion = 0;
    } bitmaps;

    // The mixes made for the court's tints, kept from one laying to the next.
    struct Mixes {
        std::vector<std::unique_ptr<OpaqueMix>> kept;
    } mixes;

    // One display at a time; it lives until the process ends.
    struct Display {
        ALLEGRO_DISPLAY* current = nullptr;
        int newFlags = 0;
    } display;

    struct Joysticks {
        bool installed = false;
        ALLEGRO_EVENT_SOURCE events;
        std::array<ALLEGRO_JOYSTICK, platform::kPadSlots> handles{};
        std::vector<ALLEGRO_JOYSTICK*> connected;  // in the order of their slots
    } joysticks;

    // What a platform keeps between its calls. The browser's: the keys the
    // page reports held, the opaque copy of the last frame shown and the pad
    // slots connected at the last look. Natively none of it is used.
    struct Platform {
        bool keysHeld[ALLEGRO_KEY_MAX] = {};
        std::vector<uint8_t> opaqueFrame;
        int padSlotsSeen = 0;
    } platform;

    // The test-only switch that leaves one body out of each frame counts the
    // plain bitmaps drawn since the background.
    struct Faults {
        int bitmapsSinceBackground = 0;
    } faults;
};

// The one state, made at its first use.
RuntimeState& state();

}  // namespace runtime

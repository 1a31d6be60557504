#include "platform/platform.h"

// Natively there is no window system behind the runtime: the display is its
// back buffer in memory, which programs and tests read, it has no full
// screen, and no key is held.
namespace runtime::platform {

bool openScreen(int, int) { return true; }

void setScreenTitle(const char*) {}

void showFrame(const uint8_t*, int, int, int) {}

bool setFullScreen(bool) { return false; }

void readKeys(bool (&down)[ALLEGRO_KEY_MAX]) {
    for (bool& key : down) key = false;
}

}  // namespace runtime::platform

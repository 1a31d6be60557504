#include <allegro5/allegro.h>

#include "platform/platform.h"

// Nothing the runtime holds needs letting go of at exit: bitmaps and fonts
// belong to their owners, and the display, timers and queues live as long as
// the process. The exit handler is taken, as the library takes it, and unused.
bool al_install_system(int, int (*)(void (*)(void))) { return true; }

double al_get_time() { return runtime::platform::secondsSinceStart(); }

void al_rest(double seconds) { runtime::platform::rest(seconds); }

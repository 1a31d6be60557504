#pragma once

#include <allegro5/allegro.h>

// Starts Allegro and the add-ons the world needs, with no display: every
// bitmap made afterwards is a memory bitmap. Returns false if anything fails.
bool startHeadless();

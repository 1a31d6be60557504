#pragma once

#include <allegro5/allegro.h>

// A file over a block of memory the caller keeps alive; mode "r" only.
ALLEGRO_FILE* al_open_memfile(void* memory, int64_t size, const char* mode);

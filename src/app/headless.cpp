/*
 * Starts Allegro with no display, stopping at the first system or add-on that fails; passing
 * atexit lets Allegro shut itself down at exit.
 */
#include "app/headless.h"

#include <cstdlib>

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

bool startHeadless() {
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) return false;
    if (!al_init_image_addon() || !al_init_primitives_addon()) return false;
    if (!al_init_font_addon() || !al_init_ttf_addon()) return false;
    // This is set only after every add-on has started.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    return true;
}

/*
 * Maps between byte or float channels and ALLEGRO_COLOR: bytes go through the i / 255 table, float
 * channels pass through unchanged, and unmapping to bytes clamps and cuts toward zero through
 * floatToByte.
 */
#include "colour.h"

// An alpha byte of 255 maps to exactly 1.0.
ALLEGRO_COLOR al_map_rgb(unsigned char r, unsigned char g, unsigned char b) {
    return al_map_rgba(r, g, b, 255);
}

ALLEGRO_COLOR al_map_rgba(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    const float* v = runtime::kByteToFloat.value;
    return {v[r], v[g], v[b], v[a]};
}

// Float channels are kept as given, even outside 0..1; they are clamped only when unmapped to
// bytes.
ALLEGRO_COLOR al_map_rgb_f(float r, float g, float b) { return {r, g, b, 1.0f}; }

ALLEGRO_COLOR al_map_rgba_f(float r, float g, float b, float a) { return {r, g, b, a}; }

void al_unmap_rgb(ALLEGRO_COLOR colour, unsigned char* r, unsigned char* g, unsigned char* b) {
    // The alpha is worked out and then dropped.
    unsigned char a;
    al_unmap_rgba(colour, r, g, b, &a);
}

void al_unmap_rgba(ALLEGRO_COLOR colour, unsigned char* r, unsigned char* g, unsigned char* b,
                   unsigned char* a) {
    *r = runtime::floatToByte(colour.r);
    *g = runtime::floatToByte(colour.g);
    *b = runtime::floatToByte(colour.b);
    *a = runtime::floatToByte(colour.a);
}

void al_unmap_rgb_f(ALLEGRO_COLOR colour, float* r, float* g, float* b) {
    *r = colour.r;
    *g = colour.g;
    *b = colour.b;
}

#pragma once

#include <allegro5/allegro_font.h>

#include "drawing/handles.h"
#include "drawing/word_sprites.h"

// What a word looks like, from the third and fourth of its random draws.
struct HitWordLook {
    double spin;       // radians per second
    const char* text;  // one of the eight words
};
HitWordLook hitWordLook(int thirdDraw, int fourthDraw);

// A comic impact word: shows where the ball was struck, turns, fades out over
// fadeTime, lingers invisible and then expires.
class HitWord {
public:
    // With a cache the sprite is a copy of the one it keeps for this text,
    // else it is rendered afresh; the pixels are the same.
    HitWord(int x, int y, ALLEGRO_FONT* font, drawing::WordSpriteCache* sprites = nullptr);

    bool update(double dt);  // true once the word has expired
    void draw() const;

    int x;
    int y;
    double life;      // fading time still to run; negative while lingering
    double fadeTime;
    char text[256];
    ALLEGRO_FONT* font;      // the Game's, not owned
    drawing::BitmapPtr sprite;  // the word, rendered once
    double angle;            // radians
    double spin;             // radians per second
};

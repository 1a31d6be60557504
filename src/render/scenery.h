#pragma once

#include <array>

#include "drawing/handles.h"
#include "drawing/word_sprites.h"
#include "world/game.h"

// The screen's side of the game: the fonts, the sprites, the background and
// the fade rate, which draw a world they do not own. The world is the same on
// both screens of a match; keys 1 and 2 change the trails of one's own.
// Built once on the frame canvas, from the data files in the working directory.
class Scenery {
public:
    // Loads in the order the messages of missing files must come out: the
    // fonts' ("KAKI" each) first, then the ball's; then the background, and
    // paints the net's and the players' sprites off the frame canvas.
    Scenery();
    Scenery(const Scenery&) = delete;
    Scenery& operator=(const Scenery&) = delete;

    // The ball's radius the world is built with: half the ball picture's
    // width, in whole pixels; 0 without the picture.
    double ballRadius() const;

    // The frame of one tick of length dt, on the current target.
    void draw(const Game& game, double dt);
    // Keys 2 and 1: the background covers the last frame faster or slower.
    void raiseFadeRate(double dt);
    void lowerFadeRate(double dt);
    // Key 3: a plain background of the colour the seed stands for.
    void paintBackground(int seed);
    // Key 4: the background's picture again.
    void reloadBackground();

    drawing::FontPtr scoreFont;  // null when the font could not be read
    drawing::FontPtr wordFont;   // the hit words' and the computer's label
    drawing::BitmapPtr ballSprite;  // null when the picture could not be read
    drawing::BitmapPtr background;
    drawing::BitmapPtr netSprite;
    std::array<drawing::BitmapPtr, 2> domes;  // [0] the left player's, [1] the right's
    drawing::WordSpriteCache wordSprites;     // the hit words in wordFont
    int fadeRate;  // background alpha levels per second
};

#pragma once

#include <allegro5/allegro.h>

#include "bodies/ball.h"
#include "bodies/hit_word.h"
#include "bodies/net.h"
#include "bodies/player.h"
#include "drawing/handles.h"

// Each body drawn with its sprite on the current target, under the resting
// drawing state (the tint opaque white), which each leaves as it found it.

// A player's 120 x 60 dome, orange on the left half of the court and blue on
// the right, the colour decided by the column the player starts at.
drawing::BitmapPtr paintPlayerDome(int column);

void drawNet(const Net& net, ALLEGRO_BITMAP* sprite);
// The dome, then the eye looking at the ball.
void drawPlayer(const Player& player, ALLEGRO_BITMAP* dome, double ballX, double ballY);
void drawBall(const Ball& ball, ALLEGRO_BITMAP* sprite);
// Tinted pale yellow at the alpha its life gives; a word without a sprite
// (its font measures it empty) has nothing to show.
void drawHitWord(const HitWord& word, ALLEGRO_BITMAP* sprite);

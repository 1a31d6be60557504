#pragma once

#include "drawing/handles.h"

// The 1024 x 600 court: a floodlit court at night. Dark where the game draws
// its fixed colours (the score at the top, the players and the net on the
// floor), so each of them stands out, and so the trails show.
drawing::BitmapPtr drawCourtArt();

#pragma once

#include "drawing/handles.h"

// The 1024 x 600 court: evening sky, a hall wall and a wooden floor.
drawing::BitmapPtr drawCourtArt();

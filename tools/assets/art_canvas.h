#pragma once

#include <functional>
#include <optional>

#include <allegro5/allegro.h>

#include "drawing/handles.h"
#include "drawing/target_scope.h"

// Where the art is drawn: memory bitmaps, since the assets are made at build
// time with no display. The primitives add-on must have been started.

// A clear memory bitmap that is the drawing target while the canvas lasts,
// with shapes blended over what is there (non-premultiplied alpha).
class ArtCanvas {
public:
    ArtCanvas(int width, int height);

    drawing::BitmapPtr bitmap;

private:
    std::optional<drawing::ScopedDrawingTarget> onArt;
};

// A shape given point by point: its colour at (x, y), with alpha 0 where the
// shape is not. Coordinates are art units, which need not be pixels.
using Shape = std::function<ALLEGRO_COLOR(float x, float y)>;

// How art units land on the target's pixels: pixel = (unit - origin) x scale.
struct ArtView {
    float originX;
    float originY;
    float pixelsPerUnit;
};

// The part of the art, in art units, that a shape can cover.
struct ArtBox {
    float left;
    float top;
    float right;
    float bottom;
};

// Lays the shape over the target bitmap's pixels that `box` touches. Each
// pixel takes the average of a grid of points of the shape, so the shape's
// edges come out anti-aliased at any scale, which Allegro's primitives do not
// give on memory bitmaps.
void layShape(const Shape& shape, const ArtBox& box, const ArtView& view);

// A disc's colour within it and nothing outside, for layShape.
Shape discShape(float centreX, float centreY, float radius, ALLEGRO_COLOR colour);

// A straight stroke of the given width with round ends.
Shape strokeShape(float x1, float y1, float x2, float y2, float width, ALLEGRO_COLOR colour);

// A soft glow: the colour at its alpha in the middle, fading to nothing at the
// ellipse's edge.
Shape glowShape(float centreX, float centreY, float radiusX, float radiusY, ALLEGRO_COLOR colour);

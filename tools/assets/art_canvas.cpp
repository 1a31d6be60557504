/*
 * Paints antialiased art into a memory bitmap from shapes, each a function from a point in art
 * units to a colour. ArtCanvas makes the bitmap, points onArt at it, clears it to transparent and
 * sets the blender. layShape works on the current target: for every pixel under a box it samples
 * the shape on an 8 x 8 grid, averages by cover and lays the result over what is already there.
 * discShape, strokeShape and glowShape build the shapes, and an ArtView's origin and pixelsPerUnit
 * map units to pixels.
 */
#include "assets/art_canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Points per pixel along each axis: 8 x 8 gives 64 levels of cover, finer
// than the eye tells apart on an edge.
const int kSamplesPerAxis = 8;

// The memory flag is set for this one creation only, and the old flags are put back so later
// bitmaps are made as before.
drawing::BitmapPtr newMemoryBitmap(int width, int height) {
    const int previousFlags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    drawing::BitmapPtr made(al_create_bitmap(width, height));
    al_set_new_bitmap_flags(previousFlags);
    return made;
}

// A colour from 0..1 channels, each rounded to the nearest of the file's
// 256 levels: a shape's own colour comes out exact, not one level under.
ALLEGRO_COLOR rounded(float r, float g, float b, float a) {
    auto level = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return al_map_rgba(level(r), level(g), level(b), level(a));
}

// `over` laid on `under`, both with straight (non-premultiplied) colour.
ALLEGRO_COLOR composite(const ALLEGRO_COLOR& over, const ALLEGRO_COLOR& under) {
    // Straight-alpha "over": for example, alpha 0.5 over alpha 1 gives 0.5 + 1 × 0.5 = 1.
    const float alpha = over.a + under.a * (1 - over.a);
    // Both layers are fully clear here, so this returns clear black rather than dividing by zero.
    if (alpha <= 0) return al_map_rgba(0, 0, 0, 0);
    auto channel = [&](float o, float u) { return (o * over.a + u * under.a * (1 - over.a)) / alpha; };
    return rounded(channel(over.r, under.r), channel(over.g, under.g), channel(over.b, under.b), alpha);
}

// The average of the shape over one pixel, its colour weighted by cover.
ALLEGRO_COLOR pixelAverage(const Shape& shape, int column, int row, const ArtView& view) {
    // Colour is summed weighted by each sample's alpha, so clear samples do not darken the edge.
    float r = 0, g = 0, b = 0, cover = 0;
    const float step = 1.0f / kSamplesPerAxis;
    for (int i = 0; i < kSamplesPerAxis; ++i) {
        for (int j = 0; j < kSamplesPerAxis; ++j) {
            const float x = view.originX + (column + (j + 0.5f) * step) / view.pixelsPerUnit;
            const float y = view.originY + (row + (i + 0.5f) * step) / view.pixelsPerUnit;
            const ALLEGRO_COLOR c = shape(x, y);
            r += c.r * c.a;
            g += c.g * c.a;
            b += c.b * c.a;
            cover += c.a;
        }
    }
    // Cover over 64 is the share of the pixel covered: 32 opaque red samples give pure red at
    // alpha 0.5.
    if (cover <= 0) return al_map_rgba_f(0, 0, 0, 0);
    return al_map_rgba_f(r / cover, g / cover, b / cover, cover / (kSamplesPerAxis * kSamplesPerAxis));
}

}  // namespace

ArtCanvas::ArtCanvas(int width, int height) : bitmap(newMemoryBitmap(width, height)) {
    if (!bitmap) return;
    onArt.emplace(bitmap.get());
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    // Colour mixes by the shape's alpha; cover only builds up, so a
    // translucent shape leaves an opaque picture opaque.
    al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ONE,
                            ALLEGRO_INVERSE_ALPHA);
}

void layShape(const Shape& shape, const ArtBox& box, const ArtView& view) {
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    const int width = al_get_bitmap_width(target), height = al_get_bitmap_height(target);
    auto toPixel = [&](float unit, float origin) { return (unit - origin) * view.pixelsPerUnit; };
    // The box's edges are floored and ceiled outward, so every partly covered pixel is visited,
    // then clamped to the target's bounds.
    const int left = std::max(0, static_cast<int>(std::floor(toPixel(box.left, view.originX))));
    const int top = std::max(0, static_cast<int>(std::floor(toPixel(box.top, view.originY))));
    const int right = std::min(width, static_cast<int>(std::ceil(toPixel(box.right, view.originX))));
    const int bottom = std::min(height, static_cast<int>(std::ceil(toPixel(box.bottom, view.originY))));
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            const ALLEGRO_COLOR laid = pixelAverage(shape, column, row, view);
            // A pixel the shape does not touch keeps its old value untouched.
            if (laid.a <= 0) continue;
            al_put_pixel(column, row, composite(laid, al_get_pixel(target, column, row)));
        }
    }
}

Shape discShape(float centreX, float centreY, float radius, ALLEGRO_COLOR colour) {
    return [=](float x, float y) {
        const float dx = x - centreX, dy = y - centreY;
        return dx * dx + dy * dy <= radius * radius ? colour : al_map_rgba_f(0, 0, 0, 0);
    };
}

Shape strokeShape(float x1, float y1, float x2, float y2, float width, ALLEGRO_COLOR colour) {
    return [=](float x, float y) {
        const float dx = x2 - x1, dy = y2 - y1;
        // The projection onto the segment is clamped to its two ends, so the stroke has round caps
        // of radius width / 2.
        const float along = std::clamp(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        const float off = std::hypot(x - (x1 + along * dx), y - (y1 + along * dy));
        return off <= width / 2 ? colour : al_map_rgba_f(0, 0, 0, 0);
    };
}

Shape glowShape(float centreX, float centreY, float radiusX, float radiusY, ALLEGRO_COLOR colour) {
    return [=](float x, float y) {
        const float u = (x - centreX) / radiusX, v = (y - centreY) / radiusY;
        // Fade runs from 1 at the centre to 0 at the elliptical rim and beyond; squaring it
        // softens the glow toward its edge.
        const float fade = std::max(0.0f, 1.0f - std::sqrt(u * u + v * v));
        return al_map_rgba_f(colour.r, colour.g, colour.b, colour.a * fade * fade);
    };
}

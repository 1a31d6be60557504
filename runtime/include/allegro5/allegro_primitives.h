/*
 * Declares the primitives addon: an initialiser, then calls that draw a line of a given thickness
 * and filled rectangles, rounded rectangles, circles, ellipses and polygons, each in one colour,
 * at float coordinates.
 */
#pragma once

#include <allegro5/allegro.h>

bool al_init_primitives_addon();
void al_draw_line(float x1, float y1, float x2, float y2, ALLEGRO_COLOR colour, float thickness);
void al_draw_filled_rectangle(float x1, float y1, float x2, float y2, ALLEGRO_COLOR colour);
void al_draw_filled_rounded_rectangle(float x1, float y1, float x2, float y2, float rx, float ry,
                                      ALLEGRO_COLOR colour);
void al_draw_filled_circle(float cx, float cy, float r, ALLEGRO_COLOR colour);
void al_draw_filled_ellipse(float cx, float cy, float rx, float ry, ALLEGRO_COLOR colour);
// vertices holds vertex_count (x, y) pairs.
void al_draw_filled_polygon(const float* vertices, int vertex_count, ALLEGRO_COLOR colour);

/*
 * Holds the one RuntimeState, made at the first call of state(), and keeps the library's target
 * bitmap, new-bitmap flags and blender in its drawing part. Each getter reads back what the
 * matching setter stored, and al_set_blender gives the alpha blend the same operation and factors
 * as the colour one.
 */
#include "state.h"

#include "opaque_mix.h"

namespace runtime {

// Made here, where opaque_mix.h makes OpaqueMix a complete type, so the unique_ptrs in Mixes can
// be destroyed.
RuntimeState::RuntimeState() = default;
RuntimeState::~RuntimeState() = default;

RuntimeState& state() {
    // A function-local static: made on first use, destroyed at exit.
    static RuntimeState runtime;
    return runtime;
}

}  // namespace runtime

void al_set_target_bitmap(ALLEGRO_BITMAP* bitmap) { runtime::state().drawing.target = bitmap; }

ALLEGRO_BITMAP* al_get_target_bitmap() { return runtime::state().drawing.target; }

void al_set_new_bitmap_flags(int flags) { runtime::state().drawing.newBitmapFlags = flags; }

int al_get_new_bitmap_flags() { return runtime::state().drawing.newBitmapFlags; }

void al_set_blender(int op, int source, int destination) {
    al_set_separate_blender(op, source, destination, op, source, destination);
}

void al_get_blender(int* op, int* source, int* destination) {
    const runtime::Blender& b = runtime::state().drawing.blender;
    // A null pointer leaves its part unwritten; only the colour part of the blender is given.
    if (op) *op = b.op;
    if (source) *source = b.source;
    if (destination) *destination = b.destination;
}

void al_set_separate_blender(int op, int source, int destination, int alpha_op, int alpha_source,
                             int alpha_destination) {
    runtime::state().drawing.blender = {op, source, destination, alpha_op, alpha_source, alpha_destination};
}

void al_get_separate_blender(int* op, int* source, int* destination, int* alpha_op,
                             int* alpha_source, int* alpha_destination) {
    const runtime::Blender& b = runtime::state().drawing.blender;
    if (op) *op = b.op;
    if (source) *source = b.source;
    if (destination) *destination = b.destination;
    if (alpha_op) *alpha_op = b.alphaOp;
    if (alpha_source) *alpha_source = b.alphaSource;
    if (alpha_destination) *alpha_destination = b.alphaDestination;
}

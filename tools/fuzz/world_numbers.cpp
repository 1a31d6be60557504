/*
 * Copies the numbers the fuzzer's invariants read out of a Game into plain WorldNumbers, and
 * hashes the frame canvas's pixels. readWorld takes the bodies, net, words and the current Allegro
 * drawing state in one pass. It leaves the canvas field as the value-initialised empty optional;
 * frameCanvasChecksum is a separate call.
 */
#include "fuzz/world_numbers.h"

#include <allegro5/allegro.h>

#include "drawing/drawing_state.h"
#include "drawing/frame_canvas.h"

namespace {

// The 64-bit FNV-1a hash: quick, and any changed byte changes it.
const std::uint64_t kFnvOffsetBasis = 14695981039346656037ull;
const std::uint64_t kFnvPrime = 1099511628211ull;

BodyNumbers motionOf(double x, double y, double vx, double vy, double nextX, double nextY,
                     double nextVx, double nextVy) {
    return {x, y, vx, vy, nextX, nextY, nextVx, nextVy};
}

BallNumbers readBall(const Ball& ball) {
    return {motionOf(ball.x, ball.y, ball.vx, ball.vy, ball.nextX, ball.nextY, ball.nextVx,
                     ball.nextVy),
            ball.angle, ball.nextAngle, ball.nextSpin, ball.radius, ball.hitLock, ball.hitLockAge};
}

PlayerNumbers readPlayer(const Player& player) {
    return {motionOf(player.x, player.y, player.vx, player.vy, player.nextX, player.nextY,
                     player.nextVx, player.nextVy),
            player.radius, player.score};
}

// Each flag compares exactly, so a tint off white by any amount, no target bitmap at all, or any
// other blender makes it false.
DrawingRest readDrawingRest() {
    const ALLEGRO_COLOR tint = drawing::tint();
    int op, src, dst;
    al_get_blender(&op, &src, &dst);
    return {tint.r == 1.0f && tint.g == 1.0f && tint.b == 1.0f && tint.a == 1.0f,
            al_get_target_bitmap() != nullptr && al_get_target_bitmap() == drawing::frameCanvas(),
            op == ALLEGRO_ADD && src == ALLEGRO_ALPHA && dst == ALLEGRO_INVERSE_ALPHA};
}

}  // namespace

// game.ball and game.net are dereferenced, so both must be set. Every field is copied by value, so
// later ticks leave the result as it was.
WorldNumbers readWorld(const Game& game) {
    WorldNumbers world{};
    world.pauseTimer = game.pauseTimer;
    world.aiDelay = game.aiDelay;
    world.fadeRate = game.fadeRate;
    world.leftComputer = game.leftComputer;
    world.rightComputer = game.rightComputer;
    world.ball = readBall(*game.ball);
    world.playerCount = static_cast<int>(game.players.size());
    // At most two players are read. playerCount keeps the real size, so a third is counted but not
    // copied, and with fewer than two the missing slots stay zeroed.
    for (int i = 0; i < 2 && i < world.playerCount; ++i) world.players[i] = readPlayer(*game.players[i]);
    world.net = {game.net->left, game.net->right, game.net->bottom, game.net->top};
    world.words.reserve(game.words.size());
    for (const auto& word : game.words) {
        world.words.push_back({word->x, word->y, word->life, word->fadeTime, word->angle, word->spin});
    }
    world.drawing = readDrawingRest();
    return world;
}

std::uint64_t frameCanvasChecksum() {
    ALLEGRO_BITMAP* canvas = drawing::frameCanvas();
    if (!canvas) return 0;
    ALLEGRO_LOCKED_REGION* region =
        al_lock_bitmap(canvas, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    if (!region) return 0;
    std::uint64_t hash = kFnvOffsetBasis;
    const int rowBytes = al_get_bitmap_width(canvas) * 4;
    for (int row = 0; row < al_get_bitmap_height(canvas); ++row) {
        // Rows step by pitch, which may exceed the row or be negative; only the first width*4
        // bytes of each row are hashed, so padding never enters.
        const auto* bytes = static_cast<const unsigned char*>(region->data) + row * region->pitch;
        for (int i = 0; i < rowBytes; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
    }
    al_unlock_bitmap(canvas);
    return hash;
}

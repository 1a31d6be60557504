/*
 * Advances the world one tick. A freeze only counts down. Otherwise the computer steers its sides,
 * every body predicts, hit words age, touching domes deflect the ball, the net bounces it, and
 * then all commit. A landing outside play scores for the other side, re-serves, and freezes play
 * for a quarter second.
 */
#include "ai/computer_player.h"
#include "core/court.h"
#include "core/truncate.h"
#include "world/game.h"

namespace {

const double kFreezeAfterPoint = 0.25;
const double kComputerPauseAfterHit = 0.1;

// A player hits with the players' radius as clearance, a constant rather than
// the record's radius.
const double kDomeClearance = 60.0;

}  // namespace

void Game::step(KeyList keyList, double dt) {
    // While frozen nothing else runs, not even the computer's wait. A 0.25 freeze with dt 1/120
    // takes 30 ticks, and the tick that brings it to 0 or below still returns here.
    if (pauseTimer > 0.0) {
        pauseTimer -= dt;
        return;
    }

    // The computer presses keys into this tick's keyList only while its wait is below 0. A hit
    // sets the wait to 0.1, so it holds off for about that much unfrozen play.
    if (aiDelay < 0.0) {
        if (computerPlaysLeft()) steerComputerPlayer(leftKeys, keyList, ball, players[0]);
        if (computerPlaysRight()) steerComputerPlayer(rightKeys, keyList, ball, players[1]);
    } else {
        aiDelay -= dt;
    }

    ball.predict(dt);
    players[0].predict(keyList, dt);
    players[1].predict(keyList, dt);

    words.removeIf([dt](HitWord& word) { return word.update(dt); });

    for (const Player& player : players) {
        if (classifyContact(&player, &ball) != ContactKind::Dome) continue;
        // Only an upward speed is lent to the ball.
        const double liftVy = player.vy > 0.0 ? player.vy : 0.0;
        // deflect works on the predicted state. A hit word appears and the computer pauses only
        // when it reports a hit.
        if (ball.deflect(player.x, player.y, player.vx, liftVy, kDomeClearance)) {
            // The ball's current position is still where it was struck.
            words.push_back(HitWord(truncateToInt(ball.x), truncateToInt(ball.y), wordDraws));
            aiDelay = kComputerPauseAfterHit;
        }
    }

    if (ballTouchesNet(&ball, &net)) ball.bounceOffNet(net.left, net.right, net.bottom, net.top);

    const Landing landing = ball.commit();
    players[0].commit();
    players[1].commit();
    if (landing == Landing::InPlay) return;

    // The other side scores, and the ball is served above the scorer's half.
    Player& scorer = landing == Landing::RightCourt ? players[0] : players[1];
    const double serveColumn = landing == Landing::RightCourt ? kLeftStartColumn : kRightStartColumn;
    ++scorer.score;
    ball.x = ball.nextX = serveColumn;
    ball.y = ball.nextY = kServeHeight;
    ball.vx = ball.vy = ball.nextVx = ball.nextVy = 0.0;
    players[0].x = players[0].nextX = kLeftStartColumn;
    players[1].x = players[1].nextX = kRightStartColumn;
    pauseTimer = kFreezeAfterPoint;
}

ContactKind Game::classifyContact(const Player* player, const Ball* ball) {
    // A ball with y + radius below the player's y is never a contact, and the negated form makes a
    // NaN fail too. The centres' distance is then compared squared, with no square root.
    if (!(ball->y + ball->radius >= player->y)) return ContactKind::NoContact;
    const double dx = player->x - ball->x;
    const double dy = player->y - ball->y;
    const double reach = player->radius + ball->radius;
    return dx * dx + dy * dy <= reach * reach ? ContactKind::Dome : ContactKind::NoContact;
}

bool Game::ballTouchesNet(const Ball* ball, const Net* net) {
    return ball->x + ball->radius > net->left && ball->x - ball->radius < net->right &&
           ball->y - ball->radius < net->top;
}

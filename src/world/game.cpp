/*
 * Builds the opening world: the ball at serve height above the left start column, the players on
 * their start columns and the fixed net. Both timers start at -1, so play is not frozen and the
 * computer may steer at once.
 */
#include "world/game.h"

#include "core/court.h"

Game::Game(double ballRadius)
    : pauseTimer(-1.0),
      aiDelay(-1.0),
      leftComputer(false),
      rightComputer(false),
      leftAway(false),
      rightAway(false),
      ball(kLeftStartColumn, kServeHeight, ballRadius),
      players{Player(kLeftStartColumn), Player(kRightStartColumn)},
      net(kNetLeftColumn, kNetRightColumn, 0, kNetHeight),
      leftKeys(kLeftPlayerKeys),
      rightKeys(kRightPlayerKeys) {}

#pragma once

// Where a player's eye and pupil go, in screen coordinates. The eye sits on
// the side facing the net and the pupil looks at the ball.
struct Eye {
    double x;
    double y;
    double radius;
    double pupilX;
    double pupilY;
    double pupilRadius;
};

Eye eyeLookingAt(double playerX, double playerY, double radius, double ballX, double ballY);

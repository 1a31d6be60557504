#pragma once

// Where a committed ball stands: still in the air, or down on one half.
enum class Landing : int {
    InPlay = 0,
    LeftCourt = 1,   // came down wholly left of the net's left edge
    RightCourt = 2,  // came down anywhere else, under the net included
};

// How the ball touches a player. Only NoContact and Dome are ever reported;
// the other kinds name contacts from below that the step could handle.
enum class ContactKind : int {
    NoContact = 0,
    Dome = 1,
    Underside = 2,
    LeftCorner = 3,
    RightCorner = 4,
};

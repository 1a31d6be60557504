#pragma once

#include "core/key_list.h"
#include "devices/full_screen.h"
#include "render/scenery.h"
#include "startup/startup.h"
#include "tick/tick.h"
#include "world/game.h"

// What the shell's ticks play: the local game, both sides on one keyboard, or
// one side of an online match. Either way the shell takes the keys and the
// clock's tick, runs the play's tick, paints the play's world on the frame
// canvas and presents it with the play's words drawn over it.
class Play {
public:
    virtual ~Play() = default;

    // The length of the tick the clock measured dt long: the local game plays
    // the clock's own spacing, an online match exactly kTickSeconds.
    virtual double tickSeconds(double clockSeconds) const { return clockSeconds; }
    // One tick with the keys held now; Quit ends the program. `now` is the
    // loop's clock reading for the tick, in seconds: no play reads a clock.
    virtual TickEnd tick(Scenery& scenery, const KeyDown& keyDown, double dt, double now) = 0;
    // The world the frame shows.
    virtual const Game& world() const = 0;
    // Draws on the presented frame over the canvas, where the court landed
    // (window.h), so that it leaves no trail: nothing, unless a play has
    // something to say.
    virtual void drawOver(const FrameFit& /*court*/) {}
};

// The game on one screen: the shell's tick (tick/tick.h) over the stage's
// world, whenever that world is built.
class LocalPlay : public Play {
public:
    explicit LocalPlay(Stage& stage) : stage(stage) {}
    TickEnd tick(Scenery& scenery, const KeyDown& keyDown, double dt, double /*now*/) override {
        return runTick(*stage.game, scenery, keyList, keyDown, dt, FramePainting::Skip);
    }
    const Game& world() const override { return *stage.game; }

private:
    Stage& stage;
    KeyList keyList;  // keeps its storage from tick to tick
};

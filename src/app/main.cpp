// The game's entry point: start-up, the 120 Hz loop and shutdown.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <allegro5/allegro.h>

#include "app/full_screen.h"
#include "app/gamepads.h"
#include "app/joysticks.h"
#include "app/standard_streams.h"
#include "app/startup.h"
#include "app/tick.h"
#include "app/tick_clock.h"
#include "app/window.h"
#include "core/tick_rate.h"
#include "drawing/drawing_state.h"

namespace {

const char* const kProgram = "volley";
const int kUsageStatus = 2;  // a command line the game does not take

const char* const kUsage = "usage: %s [--help | --version]\n";

void printHelp() {
    std::printf(kUsage, kProgram);
    std::printf("Two-player volleyball for one screen and one keyboard, in a 1024 x 600 window.\n"
                "Run it in a folder holding test_font.ttf, ball2.tga and background.tga.\n"
                "  A D W            left player: run left, run right, jump\n"
                "  Left Right Up    right player: run left, run right, jump\n"
                "  9 / 0            hand the left / right player to the computer, or take it back\n"
                "  2 / 1            while held: shorter / longer trails\n"
                "  3                a plain background\n"
                "  4                the court's picture again\n"
                "  F11, Alt+Enter   full screen, or back to the window\n"
                "  Escape           quit\n"
                "Gamepads: the first plays the left player, the second the right.\n"
                "  stick, direction pad   run; up to jump\n"
                "  bottom face button     jump\n"
                "  right face button      hand that side to the computer, or take it back\n");
}

// --help and --version are answered without a window. Anything else on the
// command line is refused with the usage, before a window opens: a player who
// typed an option meant something the game does not do.
bool answeredCommandLine(int argc, char** argv, int& status) {
    if (argc < 2) return false;
    const bool help = std::strcmp(argv[1], "--help") == 0;
    const bool version = std::strcmp(argv[1], "--version") == 0;
    if (argc > 2 || !(help || version)) {
        std::fprintf(stderr, "%s: unknown option or extra argument %s\n", kProgram, argv[help || version ? 2 : 1]);
        std::fprintf(stderr, kUsage, kProgram);
        status = kUsageStatus;
    } else if (help) {
        printHelp();
        status = EXIT_SUCCESS;
    } else {
        std::printf("%s %s\n", kProgram, VOLLEY_VERSION);
        status = EXIT_SUCCESS;
    }
    return true;
}

// What the shell keeps besides the world from tick to tick.
struct Shell {
    ALLEGRO_DISPLAY* display = nullptr;
    ALLEGRO_EVENT_QUEUE* queue = nullptr;
    Gamepads pads;
    bool fullScreen = false;
    FullScreenKeys fullScreenKeys;
};

enum class EventEnd { Continue, Quit };

// Every event but the timer's: the close button ends the game as Escape does,
// a resized window is taken in, and a gamepad plugged or unplugged is seated
// at once.
EventEnd handleEvent(Shell& shell, const ALLEGRO_EVENT& event) {
    switch (event.type) {
        case ALLEGRO_EVENT_DISPLAY_CLOSE:
            return EventEnd::Quit;
        case ALLEGRO_EVENT_DISPLAY_RESIZE:
            al_acknowledge_resize(shell.display);
            break;
        case ALLEGRO_EVENT_JOYSTICK_CONFIGURATION:
            shell.pads.seat(connectedPads());
            break;
        default:
            break;
    }
    return EventEnd::Continue;
}

// Drops the ticks waiting in the queue, but not what else waits there.
EventEnd dropWaitingTicks(Shell& shell) {
    ALLEGRO_EVENT event;
    while (al_get_next_event(shell.queue, &event)) {
        if (event.type != ALLEGRO_EVENT_TIMER && handleEvent(shell, event) == EventEnd::Quit) {
            return EventEnd::Quit;
        }
    }
    return EventEnd::Continue;
}

// Runs ticks until Escape or the close button. Every timer event is one whole
// tick, never merged with another, and dt is the spacing of the events'
// timestamps; only ticks left waiting while the process did not run (or could
// not keep up) are dropped.
void runLoop(Game& game, Shell& shell, double startTime) {
    TickClock clock(startTime);
    KeyList keyList;
    ALLEGRO_KEYBOARD_STATE keyboard;
    const KeyDown keyboardDown = [&keyboard](int code) { return al_key_down(&keyboard, code); };
    const KeyDown keyDown = keyboardOrPads(keyboardDown, shell.pads);
    for (;;) {
        ALLEGRO_EVENT event;
        if (!al_get_next_event(shell.queue, &event)) {
            al_rest(0.0);
            continue;
        }
        if (event.type != ALLEGRO_EVENT_TIMER) {
            if (handleEvent(shell, event) == EventEnd::Quit) return;
            continue;
        }
        double dt = 0.0;
        switch (clock.take(event.any.timestamp, al_get_time(), dt)) {
            case TickClock::Use::DropWaiting:
                if (dropWaitingTicks(shell) == EventEnd::Quit) return;
                continue;
            case TickClock::Use::Resync:
                continue;
            case TickClock::Use::RunTick:
                break;
        }
        al_get_keyboard_state(&keyboard);
        shell.pads.sample(readPad);
        if (runTick(game, keyList, keyDown, dt) == TickEnd::Quit) return;
        presentFrame(shell.display);
        if (shell.fullScreenKeys.pressed(keyboardDown)) {
            shell.fullScreen = switchFullScreen(shell.display, shell.fullScreen);
        }
        al_rest(0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    if (!holdClosedStandardStreams(streams)) return EXIT_FAILURE;
    int status = EXIT_SUCCESS;
    if (answeredCommandLine(argc, argv, status)) return status;
    Stage stage;
    if (!startLibrary(Screen::Window, kProgram) || !openStage(Screen::Window, kProgram, stage)) {
        return EXIT_FAILURE;
    }
    ALLEGRO_TIMER* timer = al_create_timer(kTickSeconds);
    if (!timer) {
        reportStartupFailure(kProgram, "create the 120 Hz timer");
        return EXIT_FAILURE;
    }
    if (!buildWorld(kProgram, stage)) return EXIT_FAILURE;

    ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
    if (!queue) {
        reportStartupFailure(kProgram, "create the event queue");
        return EXIT_FAILURE;
    }
    Shell shell;
    shell.display = stage.display;
    shell.queue = queue;
    al_register_event_source(queue, al_get_display_event_source(stage.display));
    if (startGamepads(queue, kProgram)) shell.pads.seat(connectedPads());
    al_register_event_source(queue, al_get_timer_event_source(timer));
    al_start_timer(timer);
    const double startTime = al_get_time();
    drawing::setOpaqueWhite();

    runLoop(*stage.game, shell, startTime);
    // The library's exit handler releases the display, the timer and the queue.
    return EXIT_SUCCESS;
}

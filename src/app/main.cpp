// The game's entry point: start-up, the 120 Hz loop and shutdown.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <allegro5/allegro.h>

#include "app/joysticks.h"
#include "app/shell.h"
#include "app/standard_streams.h"
#include "app/startup.h"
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
    Shell shell(stage, Shell::Present::AfterEachTick);
    al_register_event_source(queue, al_get_display_event_source(stage.display));
    if (startGamepads(queue, kProgram)) shell.pads.seat(connectedPads());
    al_register_event_source(queue, al_get_timer_event_source(timer));
    al_start_timer(timer);
    shell.startTicks();
    drawing::setOpaqueWhite();

    // Runs ticks until Escape or the close button.
    for (;;) {
        ALLEGRO_EVENT event;
        if (al_get_next_event(queue, &event) && shell.handle(queue, event) == Shell::Next::Quit) break;
        al_rest(0.0);
    }
    // The library's exit handler releases the display, the timer and the queue.
    return EXIT_SUCCESS;
}

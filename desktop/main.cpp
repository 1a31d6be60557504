// The game's entry point: start-up, the 120 Hz loop and shutdown.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <allegro5/allegro.h>

#include "core/tick_rate.h"
#include "desktop/desktop_network.h"
#include "devices/joysticks.h"
#include "devices/window.h"
#include "drawing/drawing_state.h"
#include "loop/match_network.h"
#include "loop/match_play.h"
#include "loop/shell.h"
#include "startup/launch_options.h"
#include "startup/standard_streams.h"
#include "startup/startup.h"

namespace {

// The name printed before every error and in the usage line, in place of argv[0], and handed to
// each start-up call that reports a failure.
const char* const kProgram = "volley";
const int kUsageStatus = 2;  // a command line the game does not take

// Its one %s takes kProgram; --help prints it to standard output, and a refused command line
// prints it to standard error.
const char* const kUsage =
    "usage: %s [--help | --version | --host [--listen ADDRESS] [--port N] | --join ADDRESS CODE [--ca FILE]]\n";

// Goes to standard output with no window or library started, so it works in a terminal alone.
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
                "  right face button      hand that side to the computer, or take it back\n"
                "Online, two machines, one side each:\n"
                "  --host [--listen ADDRESS] [--port N]\n"
                "                             open a room on a match server started inside the game,\n"
                "                             on every address of this machine (or ADDRESS alone),\n"
                "                             port N (8000; 0: any free port), and play the left side;\n"
                "                             prints the port and the room's code\n"
                "  --join ADDRESS CODE [--ca FILE]\n"
                "                             join that room on the match server at ADDRESS and play\n"
                "                             the right side; ADDRESS is HOST[:PORT] (port 8000 unless\n"
                "                             given), ws://HOST[:PORT] (80) or wss://HOST[:PORT] (443,\n"
                "                             TLS: the server's certificate is checked against the\n"
                "                             system's, and FILE's when --ca names one)\n"
                "  In a match either set of keys or the first gamepad plays your side, 9 or 0 hands it\n"
                "  to the computer and back, and Escape leaves the match.\n");
}

// --help and --version are answered without a window. A command line the
// game does not take is refused with the usage, before a window opens: a
// player who typed an option meant something the game does not do.
bool answeredCommandLine(int argc, char** argv, LaunchOptions& options, int& status) {
    std::string problem;
    if (!readLaunchOptions(argc, argv, options, problem) ||
        (options.mode == LaunchOptions::Mode::Join && options.server.secure && !canLoadTrust(options.caFile, problem))) {
        std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
        std::fprintf(stderr, kUsage, kProgram);
        status = kUsageStatus;
        return true;
    }
    // --help and --version end the program with success; every other mode returns false and goes
    // on to open the window.
    status = EXIT_SUCCESS;
    switch (options.mode) {
        case LaunchOptions::Mode::Help:
            printHelp();
            return true;
        case LaunchOptions::Mode::Version:
            std::printf("%s %s\n", kProgram, VOLLEY_VERSION);
            return true;
        default:
            return false;
    }
}

// The network and the play of an online match, when the command line asks
// for one: hosting, the match server inside the game and a room on it;
// joining, a link to the room's server.
struct OnlineMatch {
    std::unique_ptr<MatchNetwork> network;
    // Declared after network because play is built on *network, and members are destroyed in
    // reverse order, so play goes before the network it uses.
    std::optional<MatchPlay> play;
};

bool startOnlineMatch(const LaunchOptions& options, const Stage& stage, OnlineMatch& online) {
    std::string problem;
    if (options.mode == LaunchOptions::Mode::Host) {
        // Overwritten with the port actually opened: with --port 0, the system picks a free port,
        // and that port is what the hosting player is shown.
        std::uint16_t port = 0;
        online.network = hostMatchServer(options.listen, options.port, stage.scenery->ballRadius(), port, problem);
        if (online.network) online.play.emplace(*online.network, MatchPlay::Hosting{port}, stage);
    } else {
        online.network = joinMatchServer(options.server, options.caFile, online::roomPath(options.code), problem);
        const std::string address = (options.server.secure ? "wss://" : "") + hostAndPort(options.server);
        if (online.network) online.play.emplace(*online.network, MatchPlay::Joining{address, options.code}, stage);
    }
    // Hosting and joining both report the reason their call left in problem; the program then
    // exits with failure.
    if (!online.network) {
        std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Start-up runs in dependency order: the command line is answered before the library starts, and
// the world is built before an online match because hosting takes the ball's radius from
// stage.scenery.
int main(int argc, char** argv) {
    StandardStreams streams;
    if (!holdClosedStandardStreams(streams)) return EXIT_FAILURE;
    int status = EXIT_SUCCESS;
    LaunchOptions options;
    if (answeredCommandLine(argc, argv, options, status)) return status;
    Stage stage;
    if (!startLibrary(Screen::Window, kProgram) || !openWindowStage(openGameWindow(), kProgram, stage)) {
        return EXIT_FAILURE;
    }
    ALLEGRO_TIMER* timer = al_create_timer(kTickSeconds);
    if (!timer) {
        reportStartupFailure(kProgram, "create the 120 Hz timer");
        return EXIT_FAILURE;
    }
    if (!buildWorld(kProgram, stage)) return EXIT_FAILURE;
    OnlineMatch online;
    // A local game leaves online empty, so the loop never polls a network and finish is never
    // called.
    if (options.mode != LaunchOptions::Mode::Local && !startOnlineMatch(options, stage, online)) {
        return EXIT_FAILURE;
    }

    ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
    if (!queue) {
        reportStartupFailure(kProgram, "create the event queue");
        return EXIT_FAILURE;
    }
    Shell shell(stage, Shell::Present::AfterEachTick);
    if (online.play) shell.play(*online.play);
    al_register_event_source(queue, al_get_display_event_source(stage.display));
    // Gamepads are seated only when they could be started; without them the game still runs on the
    // keyboard.
    if (startGamepads(queue, kProgram)) shell.pads.seat(connectedPads());
    al_register_event_source(queue, al_get_timer_event_source(timer));
    al_start_timer(timer);
    shell.startTicks();
    drawing::setOpaqueWhite();

    // Runs ticks until Escape or the close button; an online match's network
    // moves at every turn, between the ticks.
    for (;;) {
        if (online.play) online.play->poll(al_get_time());
        ALLEGRO_EVENT event;
        // al_get_next_event returns at once when the queue is empty, so the loop keeps turning
        // between timer events and the network is polled at every turn, not only once per tick.
        if (al_get_next_event(queue, &event) && shell.handle(queue, event) == Shell::Next::Quit) break;
        al_rest(0.0);
    }
    // Runs once the loop ends, while online.network still exists; online itself is destroyed only
    // when main returns.
    if (online.play) online.play->finish();
    // The library's exit handler releases the display, the timer and the queue.
    return EXIT_SUCCESS;
}

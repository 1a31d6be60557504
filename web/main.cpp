// The game in a web page. The page calls in at each of its animation frames:
// the shell (loop/shell.h) runs a tick for every event the 120 Hz timer raised
// since the last call, as the desktop game's loop does, and the frame is shown
// once per call. Escape ends the game as on the desktop; the page may then
// start a fresh one. Gamepads play as on the desktop, through the browser's.
// An online match is the desktop's MatchPlay on the same shell, its messages
// carried by page.js's WebSocket through the volley_online_* functions.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <allegro5/allegro.h>
#include <emscripten.h>

#include "core/tick_rate.h"
#include "devices/joysticks.h"
#include "devices/window.h"
#include "drawing/drawing_state.h"
#include "drawing/frame_canvas.h"
#include "loop/match_play.h"
#include "loop/shell.h"
#include "startup/startup.h"
#include "web/browser_network.h"
#include "web/match_numbers.h"
#include "web/match_status.h"

namespace {

const char* const kProgram = "volley";

// How long the frames of the last ticks took to paint, in seconds, for the
// benchmark: the newest at (count - 1) % kKept.
struct PaintTimes {
    static constexpr int kKept = 8192;
    double seconds[kKept] = {};
    int64_t count = 0;  // ticks painted since the page opened

    void add(double value) { seconds[count++ % kKept] = value; }
};

// What lives from one call of the page to the next. The display and the timer
// last as long as the page; each game gets a fresh world and canvas, and
// starts the timer again.
struct Page {
    Stage stage;
    Shell shell{stage, Shell::Present::OncePerPump};
    ALLEGRO_TIMER* timer = nullptr;
    ALLEGRO_EVENT_QUEUE* ticks = nullptr;      // the timer's events
    ALLEGRO_EVENT_QUEUE* padEvents = nullptr;  // pads plugged in or unplugged
    PaintTimes paintTimes;
    // The online match, when one is played or was the last game; the local
    // game otherwise.
    std::unique_ptr<BrowserNetwork> network;
    std::unique_ptr<MatchPlay> match;
    std::vector<std::uint8_t> message;  // the message page.js takes next
    std::string status;
};

// The page calls in between frames, so no loop of ours can hold this on its
// stack.
std::unique_ptr<Page> page;

bool openPage() {
    auto opened = std::make_unique<Page>();
    if (!startLibrary(Screen::Window, kProgram) || !openWindowStage(openGameWindow(), kProgram, opened->stage)) {
        return false;
    }
    opened->timer = al_create_timer(kTickSeconds);
    opened->ticks = al_create_event_queue();
    if (!opened->timer || !opened->ticks) {
        reportStartupFailure(kProgram, "create the 120 Hz timer and its queue");
        return false;
    }
    al_register_event_source(opened->ticks, al_get_timer_event_source(opened->timer));
    // Without gamepads the keyboard plays on alone.
    opened->padEvents = al_create_event_queue();
    if (opened->padEvents && startGamepads(opened->padEvents, kProgram)) {
        opened->shell.pads.seat(connectedPads());
    }
    PaintTimes* paintTimes = &opened->paintTimes;
    opened->shell.paintTimes = [paintTimes](double seconds) { paintTimes->add(seconds); };
    page = std::move(opened);
    return true;
}

// Ticks are measured from now: the periods that passed before are not played.
void startTicks() {
    al_stop_timer(page->timer);
    al_start_timer(page->timer);
    page->shell.startTicks();
}

// A game before it replaces the canvas it was painted on, and a fresh black
// canvas for the next.
bool clearStage(Stage& stage) {
    page->shell.playLocally();
    page->match.reset();
    page->network.reset();
    if (!stage.game) return true;
    stage.game.reset();
    stage.scenery.reset();
    stage.canvas = drawing::createFrameCanvas();
    if (stage.canvas) return true;
    reportStartupFailure(kProgram, "create the 1024 x 600 frame canvas");
    return false;
}

// A fresh court for a game, local or online; false when it cannot be built.
bool freshGame() {
    if (!page && !openPage()) return false;
    if (!clearStage(page->stage) || !buildWorld(kProgram, page->stage)) return false;
    drawing::setOpaqueWhite();
    startTicks();
    presentFrame(page->stage.display);
    return true;
}

// The world on the court: the match's while one plays.
const Game* shownWorld() {
    if (!page || !page->stage.game) return nullptr;
    return page->match ? &page->match->world() : &*page->stage.game;
}

}  // namespace

extern "C" {

// Starts a fresh game; the first call opens the display and the timer. Returns
// 0 when the game cannot start: the reason is on standard error, which the
// page shows in its console.
EMSCRIPTEN_KEEPALIVE int volley_new_game() { return freshGame() ? 1 : 0; }

// A hidden page runs no ticks: the timer stops, and starts afresh when the
// page shows again, so play goes on where it was.
EMSCRIPTEN_KEEPALIVE void volley_pause() {
    if (page) al_stop_timer(page->timer);
}

EMSCRIPTEN_KEEPALIVE void volley_resume() {
    if (page && page->stage.game) startTicks();
}

// Runs the tick of every timer event raised since the last call, then shows
// the frame. Returns 0 once Escape has ended the game (the world is torn
// down), 1 while it plays.
EMSCRIPTEN_KEEPALIVE int volley_frame() {
    if (!page || !page->stage.game) return 0;
    page->shell.takeInPads(page->padEvents);
    if (page->match) page->match->poll(al_get_time());
    if (page->shell.pump(page->ticks, al_get_time()) == Shell::Next::Quit) {
        if (page->match) page->match->finish();  // the goodbye waits for page.js
        al_stop_timer(page->timer);
        page->stage.game.reset();
        return 0;
    }
    return 1;
}

// For the page's description of the court, side 0 being the left and 1 the
// right: the side's score, and 1 while the computer plays it. Both give -1
// when no game plays or there is no such side.
EMSCRIPTEN_KEEPALIVE int volley_score(int side) {
    const Game* game = shownWorld();
    if (!game || side < 0 || side > 1) return -1;
    return game->players[static_cast<size_t>(side)].score;
}

EMSCRIPTEN_KEEPALIVE int volley_computer_plays(int side) {
    const Game* game = shownWorld();
    if (!game || side < 0 || side > 1) return -1;
    return (side == 0 ? game->computerPlaysLeft() : game->computerPlaysRight()) ? 1 : 0;
}

// The paint times kept (PaintTimes), for the benchmark; null before the page
// opened.
EMSCRIPTEN_KEEPALIVE const PaintTimes* volley_paint_times() { return page ? &page->paintTimes : nullptr; }

// Where a side's player stands on the court shown, for the tests; -1 with no
// game or no such side.
EMSCRIPTEN_KEEPALIVE double volley_player_x(int side) {
    const Game* game = shownWorld();
    if (!game || side < 0 || side > 1) return -1.0;
    return game->players[static_cast<size_t>(side)].x;
}

// The numbers page.js needs of a match, as JSON (match_numbers.h).
EMSCRIPTEN_KEEPALIVE const char* volley_online_numbers() {
    static const std::string numbers = matchNumbersJson();
    return numbers.c_str();
}

// An online match on a fresh court: the request (match_numbers.h) opens a
// room, joins the room `code` or asks for a quick match, on the server
// `address` (as shown to the player). Returns 0 when the request or the code
// is not one or the court cannot be built. page.js opens the WebSocket and
// reports on it below.
EMSCRIPTEN_KEEPALIVE int volley_online_start(int request, const char* code, const char* address) {
    online::MatchClient::Request kind{};
    if (!requestFromNumber(request, kind)) return 0;
    online::RoomCode room{};
    if (kind == online::MatchClient::Request::JoinRoom && !online::readRoomCode(code ? code : "", room)) return 0;
    if (!freshGame()) return 0;
    page->network = std::make_unique<BrowserNetwork>();
    const std::string where = address ? address : "";
    BrowserNetwork& network = *page->network;
    if (kind == online::MatchClient::Request::OpenRoom) {
        page->match = std::make_unique<MatchPlay>(network, MatchPlay::Opening{where}, page->stage);
    } else if (kind == online::MatchClient::Request::JoinRoom) {
        page->match = std::make_unique<MatchPlay>(network, MatchPlay::Joining{where, room}, page->stage);
    } else {
        page->match = std::make_unique<MatchPlay>(network, MatchPlay::QuickMatch{where}, page->stage);
    }
    page->match->sayEscape("Escape leaves the match");
    page->shell.play(*page->match);
    return 1;
}

// The WebSocket opened, brought a binary message, or closed (why, in words).
EMSCRIPTEN_KEEPALIVE void volley_online_opened() {
    if (page && page->network) page->network->opened();
}

// A message is taken in as it arrives, stamped with its own time (the round
// trip is measured by it), whether or not a frame comes soon.
EMSCRIPTEN_KEEPALIVE void volley_online_received(const std::uint8_t* bytes, int size) {
    if (!page || !page->network || !page->match || size < 0) return;
    page->network->arrived(bytes, static_cast<std::size_t>(size));
    page->match->poll(al_get_time());
}

EMSCRIPTEN_KEEPALIVE void volley_online_closed(const char* why) {
    if (page && page->network) page->network->closed(why ? why : "");
}

// The next message to send: its length (its bytes at volley_online_message()),
// or -1 when none waits.
EMSCRIPTEN_KEEPALIVE int volley_online_take() {
    if (!page || !page->network || !page->network->takeToSend(page->message)) return -1;
    return static_cast<int>(page->message.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* volley_online_message() { return page ? page->message.data() : nullptr; }

// 1 once the match has said goodbye: the socket closes after what waits.
EMSCRIPTEN_KEEPALIVE int volley_online_closing() { return page && page->network && page->network->closing(); }

// 1, once, when the match comes back to its room on a new link (its side was
// taken for gone): page.js lets the old socket go and opens a new one.
EMSCRIPTEN_KEEPALIVE int volley_online_reconnect() { return page && page->network && page->network->takeReconnect(); }

// The target the match's WebSocket opens at: a join names its room ("/?room=CODE").
EMSCRIPTEN_KEEPALIVE const char* volley_online_path() {
    static std::string path;
    path = page && page->match ? page->match->linkPath() : "/";
    return path.c_str();
}

// The match as JSON (match_status.h); "" when no match was started.
EMSCRIPTEN_KEEPALIVE const char* volley_online_status() {
    if (!page || !page->match) return "";
    page->status = matchStatusJson(page->match->client(), &page->match->endWords());
    return page->status.c_str();
}

// For the tests: the match plays no tick past `lastTick`, and says when its
// final state is settled (both sides' inputs played that far).
EMSCRIPTEN_KEEPALIVE void volley_online_stop_at(std::uint32_t lastTick) {
    if (page && page->match) page->match->stopAt(lastTick);
}

EMSCRIPTEN_KEEPALIVE int volley_online_settled() { return page && page->match && page->match->client().settled(); }

}  // extern "C"

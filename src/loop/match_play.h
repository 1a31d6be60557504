#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drawing/handles.h"
#include "loop/match_network.h"
#include "loop/play.h"
#include "online/match_client.h"
#include "online/match_driver.h"

// One side of an online match as the shell's ticks play it: the keys held
// become this side's input (either set of movement keys, or a pad; 9 or 0
// its own computer switch), the match client runs the tick at exactly
// kTickSeconds at the time the loop hands it, and the world shown is the
// client's; the match driver carries the messages. Keys 1 to 4 change this
// screen alone; Escape leaves the match (the desktop then ends, the page
// offers another). The words of the match (the room code, the round trip, the
// partner gone or back, the end) are drawn over the presented frame. A side
// taken for gone (its game stalled a second, its connection broke) comes back
// by itself: the room's code is joined again on a new link, as a player
// coming back would.
class MatchPlay : public Play {
public:
    // Hosting: the room is opened on the server inside the game at `port`.
    struct Hosting {
        std::uint16_t port;
    };
    // Joining the room `code` on the server at `address` (as typed).
    struct Joining {
        std::string address;
        online::RoomCode code;
    };
    // Opening a room on the server at `address`, for a partner to join.
    struct Opening {
        std::string address;
    };
    // Paired with the first player waiting at `address`.
    struct QuickMatch {
        std::string address;
    };

    MatchPlay(MatchNetwork& network, const Hosting& hosting, const Stage& stage);
    MatchPlay(MatchNetwork& network, const Joining& joining, const Stage& stage);
    MatchPlay(MatchNetwork& network, const Opening& opening, const Stage& stage);
    MatchPlay(MatchNetwork& network, const QuickMatch& quick, const Stage& stage);

    // Once per turn of the game's loop: the network moves, the server's news
    // goes to the match client and its messages out. Never waits.
    void poll(double now);
    // After the loop (Escape, the close button): the match is left and the
    // goodbye goes out, within a second.
    void finish();

    double tickSeconds(double clockSeconds) const override;
    TickEnd tick(Scenery& scenery, const KeyDown& keyDown, double dt, double now) override;
    const Game& world() const override;
    void drawOver(const FrameFit& court) override;

    const online::MatchClient& client() const { return driver.client(); }
    // The target the match's link opens at (a join names its room).
    std::string linkPath() const { return driver.linkPath(); }
    // Why the match ended, as the screen says it: after a way back that
    // failed, why the match first ended.
    const std::string& endWords() const;
    // Plays no tick past this one: a match of a set length, for the tests.
    void stopAt(std::uint32_t lastTick) { driver.stopAt(lastTick); }
    // What the end's notice says Escape does (the desktop: ends the game).
    void sayEscape(std::string words) { escapeWords = std::move(words); }

private:
    enum class Way { Hosting, Joining, Opening, QuickMatch };
    static online::MatchClient::Request requestOf(Way way);

    MatchPlay(MatchNetwork& network, Way way, const online::RoomCode& code, std::string address,
              const Stage& stage);
    void sendWaiting();
    void followMatch();
    bool mayComeBack() const;
    void comeBack();
    std::string waitingWords() const;

    MatchNetwork& network;
    online::MatchDriver driver;
    const Game& waitingWorld;  // shown until the match starts: the local court at rest
    Way way;
    std::uint16_t hostPort = 0;
    std::string address;  // the server's, as typed (none when hosting)
    std::string escapeWords = "Escape ends the game";
    std::vector<std::uint8_t> message;
    int backNoticeTicks = 0;  // the partner's return is told for a while
    int comebacks = 0;
    std::string firstEnd;           // why the match ended before the way back
    std::optional<Game> lastWorld;  // shown while the side is taken back
    drawing::FontPtr cornerFont, noticeFont;
};

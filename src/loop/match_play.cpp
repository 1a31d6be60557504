#include "loop/match_play.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include "core/court.h"
#include "core/data_files.h"
#include "core/tick_rate.h"
#include "drawing/loading.h"
#include "online/side_keys.h"

namespace {

using online::MatchClient;

// The round trip in the top right corner, above the right score; the
// notices in the middle, under the scores, out of the way of the play.
constexpr int kCornerFontSize = 16;
constexpr int kNoticeFontSize = 24;
constexpr float kCornerMargin = 6.0f;
constexpr float kNoticeTop = 120.0f;
constexpr float kNoticePadding = 8.0f;
// How long "Partner back" stays up.
constexpr int kBackNoticeTicks = 3 * kTicksPerSecond;
// How long the goodbye may take to get out.
constexpr double kLeavingSeconds = 1.0;
// A side comes back at most this often in one game: a server that keeps
// taking it for gone is not asked for ever.
constexpr int kMostComebacks = 5;

const char* sideName(online::Side side) { return side == online::Side::Left ? "left" : "right"; }

// A point of the court where it landed on the display.
float onScreenX(const FrameFit& court, float x) { return court.x + x * court.width / kCourtWidth; }
float onScreenY(const FrameFit& court, float y) { return court.y + y * court.height / kCourtHeight; }

// The line, or as much of it as fits `room` pixels with "..." after it, cut
// at the start of a UTF-8 character: a server's words may be of any length.
std::string fitted(const ALLEGRO_FONT* font, std::string line, float room) {
    if (al_get_text_width(font, line.c_str()) <= room) return line;
    while (!line.empty()) {
        // The last character: its continuation bytes, then its first byte.
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
        if (!line.empty()) line.pop_back();
        if (al_get_text_width(font, (line + "...").c_str()) <= room) break;
    }
    return line + "...";
}

// Lines of text centred on the court's middle from `top` down, on a dark band
// so that they read over any court or trail, each cut to fit the court.
void drawNotice(const ALLEGRO_FONT* font, const FrameFit& court, std::vector<std::string> lines) {
    if (!font || lines.empty()) return;
    const float lineHeight = static_cast<float>(al_get_font_line_height(font));
    for (std::string& line : lines) line = fitted(font, std::move(line), court.width - 4 * kNoticePadding);
    float widest = 0.0f;
    for (const std::string& line : lines) {
        widest = std::fmax(widest, static_cast<float>(al_get_text_width(font, line.c_str())));
    }
    const float middle = onScreenX(court, kCourtWidth / 2.0f);
    const float top = onScreenY(court, kNoticeTop);
    al_draw_filled_rectangle(middle - widest / 2 - kNoticePadding, top - kNoticePadding,
                             middle + widest / 2 + kNoticePadding, top + lineHeight * lines.size() + kNoticePadding,
                             al_map_rgba(0, 0, 0, 170));
    float y = top;
    for (const std::string& line : lines) {
        const float width = static_cast<float>(al_get_text_width(font, line.c_str()));
        al_draw_text(font, al_map_rgb(255, 255, 255), middle - width / 2, y, ALLEGRO_ALIGN_LEFT, line.c_str());
        y += lineHeight;
    }
}

}  // namespace

MatchClient::Request MatchPlay::requestOf(Way way) {
    switch (way) {
        case Way::Joining:
            return MatchClient::Request::JoinRoom;
        case Way::QuickMatch:
            return MatchClient::Request::QuickMatch;
        default:
            return MatchClient::Request::OpenRoom;
    }
}

MatchPlay::MatchPlay(MatchNetwork& network, Way way, const online::RoomCode& code, std::string address,
                     const Stage& stage)
    : network(network),
      driver(requestOf(way), code),
      waitingWorld(*stage.game),
      way(way),
      address(std::move(address)),
      // The game's own lettering, smaller: a missing font was reported with the scenery's.
      cornerFont(drawing::loadFont(kFontFile, kCornerFontSize)),
      noticeFont(drawing::loadFont(kFontFile, kNoticeFontSize)) {}

MatchPlay::MatchPlay(MatchNetwork& network, const Hosting& hosting, const Stage& stage)
    : MatchPlay(network, Way::Hosting, {}, "", stage) {
    hostPort = hosting.port;
}

MatchPlay::MatchPlay(MatchNetwork& network, const Joining& joining, const Stage& stage)
    : MatchPlay(network, Way::Joining, joining.code, joining.address, stage) {}

MatchPlay::MatchPlay(MatchNetwork& network, const Opening& opening, const Stage& stage)
    : MatchPlay(network, Way::Opening, {}, opening.address, stage) {}

MatchPlay::MatchPlay(MatchNetwork& network, const QuickMatch& quick, const Stage& stage)
    : MatchPlay(network, Way::QuickMatch, {}, quick.address, stage) {}

void MatchPlay::poll(double now) {
    network.poll();
    if (network.state() == MatchNetwork::State::Open) driver.linkOpened(now);
    while (network.receive(message)) driver.received(message.data(), message.size(), now);
    if (driver.takeNewLink()) {
        network.reconnect(driver.linkPath());
        return;
    }
    if (network.state() == MatchNetwork::State::Closed) driver.linkClosed(network.closeReason());
    sendWaiting();
    followMatch();
    if (mayComeBack()) comeBack();
}

// Only a side that played on its last link, and not one that left: a way
// back that failed before playing ends the match.
bool MatchPlay::mayComeBack() const {
    return driver.phase() == MatchClient::Phase::Ended && driver.playedOnThisLink() && client().hasCode() &&
           comebacks < kMostComebacks;
}

void MatchPlay::comeBack() {
    lastWorld = client().session().game();
    firstEnd = client().endSentence();
    const online::RoomCode code = client().code();
    driver.rejoin();
    network.reconnect(driver.linkPath());
    ++comebacks;
    std::printf("coming back to room %s\n", online::roomCodeText(code).c_str());
    std::fflush(stdout);
}

const std::string& MatchPlay::endWords() const {
    return comebacks > 0 && !driver.playedOnThisLink() ? firstEnd : client().endSentence();
}

void MatchPlay::finish() {
    driver.leave();
    sendWaiting();
    network.closeWithin(kLeavingSeconds);
}

void MatchPlay::sendWaiting() {
    driver.sendWaiting([this](const std::vector<std::uint8_t>& waiting) { network.send(waiting); });
}

// Each turn of the match is told on standard output, one line a script can
// read; the partner's return is also shown on the screen for a while.
void MatchPlay::followMatch() {
    const MatchClient& match = client();
    const online::MatchDriver::News news = driver.takeNews();
    if (news.code) {
        const std::string code = online::roomCodeText(match.code());
        if (way == Way::Hosting) {
            std::printf("hosting on port %u, room code %s\n", static_cast<unsigned>(hostPort), code.c_str());
        } else if (way == Way::Joining) {
            std::printf("joining room %s at %s\n", code.c_str(), address.c_str());
        } else {
            std::printf("room %s at %s\n", code.c_str(), address.c_str());
        }
    }
    if (news.playing) std::printf("playing the %s side\n", sideName(match.session().side()));
    if (news.partnerGone || news.partnerBack) {
        std::printf("partner %s\n", news.partnerGone ? "gone" : "back");
        if (news.partnerBack) backNoticeTicks = kBackNoticeTicks;
    }
    if (news.ended) std::printf("match over: %s\n", match.endSentence().c_str());  // the way back may follow
    std::fflush(stdout);
}

double MatchPlay::tickSeconds(double) const { return kTickSeconds; }

TickEnd MatchPlay::tick(Scenery& scenery, const KeyDown& keyDown, double dt, double now) {
    if (keyDown(ALLEGRO_KEY_ESCAPE)) return TickEnd::Quit;  // finish() says goodbye
    applyScreenKeys(scenery, keyDown, dt);
    driver.tick(online::inputFromKeys(keyDown), now);
    sendWaiting();
    if (backNoticeTicks > 0) --backNoticeTicks;
    return TickEnd::Continue;
}

const Game& MatchPlay::world() const {
    if (driver.playedOnThisLink()) return client().session().game();
    return lastWorld ? *lastWorld : waitingWorld;
}

std::string MatchPlay::waitingWords() const {
    const std::string code = online::roomCodeText(client().code());
    const bool asking =
        driver.phase() == MatchClient::Phase::Connecting || driver.phase() == MatchClient::Phase::Asking;
    switch (way) {
        case Way::Hosting:
            return asking ? "Opening a room..."
                          : "Room code " + code + ", port " + std::to_string(hostPort) + ": waiting for a partner";
        case Way::Joining:
            return asking ? "Joining room " + code + " at " + address + "..."
                          : "Room " + code + ": waiting for the match to start";
        case Way::Opening:
            return asking ? "Opening a room at " + address + "..." : "Room code " + code + ": waiting for a partner";
        case Way::QuickMatch:
            break;
    }
    return asking ? "Looking for a partner at " + address + "..." : "Waiting for a partner";
}

void MatchPlay::drawOver(const FrameFit& court) {
    switch (driver.phase()) {
        case MatchClient::Phase::Connecting:
        case MatchClient::Phase::Asking:
        case MatchClient::Phase::Waiting:
            drawNotice(noticeFont.get(), court, {comebacks > 0 ? "Taking your side back..." : waitingWords()});
            return;
        case MatchClient::Phase::Playing:
            break;
        case MatchClient::Phase::Ended:
            drawNotice(noticeFont.get(), court, {endWords(), escapeWords});
            return;
    }
    if (cornerFont && client().roundTrip() > 0.0) {
        char words[32];
        std::snprintf(words, sizeof words, "RTT %.0f ms", client().roundTrip() * 1000.0);
        al_draw_text(cornerFont.get(), al_map_rgb(255, 255, 255), court.x + court.width - kCornerMargin,
                     court.y + kCornerMargin, ALLEGRO_ALIGN_RIGHT, words);
    }
    if (client().partnerAway()) {
        drawNotice(noticeFont.get(), court, {"Partner gone: the computer plays their side"});
    } else if (backNoticeTicks > 0) {
        drawNotice(noticeFont.get(), court, {"Partner back: they play their side again"});
    }
}

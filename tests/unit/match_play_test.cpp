// One side of an online match as the desktop plays it, on the real world and
// scenery headless, with the server's end played by the test: which keys make
// the side's input, what leaves the match, and the words drawn over the frame.

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <allegro5/keycodes.h>
#include <gtest/gtest.h>

#include "loop/match_play.h"
#include "online/match_tick.h"
#include "online/protocol.h"
#include "world/snapshot.h"
#include "world_fixture.h"

namespace {

using online::MatchClient;
using volley_test::HeadlessWorld;

// The network as the test plays it: open at once, what the "server" says
// waits in `inbox`, what the game sends is kept.
class TestNetwork : public MatchNetwork {
public:
    void poll() override {}
    State state() const override { return now; }
    std::string closeReason() const override { return why; }
    void send(const std::vector<std::uint8_t>& message) override { sent.push_back(message); }
    bool receive(std::vector<std::uint8_t>& message) override {
        if (inbox.empty()) return false;
        message = inbox.front();
        inbox.pop_front();
        return true;
    }
    void closeWithin(double) override { closed = true; }
    void reconnect(const std::string& path) override {
        ++reconnects;
        paths.push_back(path);
        now = State::Open;
        sent.clear();
    }

    // The messages sent, decoded, of one type.
    std::vector<online::Message> sentOf(online::MessageType type) const {
        std::vector<online::Message> found;
        for (const std::vector<std::uint8_t>& bytes : sent) {
            online::Message message;
            EXPECT_TRUE(decode(bytes.data(), bytes.size(), online::Direction::FromPlayer, message));
            if (message.type == type) found.push_back(message);
        }
        return found;
    }

    State now = State::Open;
    std::string why;
    std::deque<std::vector<std::uint8_t>> inbox;
    std::vector<std::vector<std::uint8_t>> sent;
    bool closed = false;
    int reconnects = 0;
    std::vector<std::string> paths;  // of each new link
};

KeyDown holding(std::set<int> keys) {
    return [keys](int code) { return keys.count(code) > 0; };
}

class MatchPlayTest : public HeadlessWorld {
protected:
    // A fresh game hosting (the left side) or joining (the right).
    void open(online::Side side) {
        play.reset();
        network = std::make_unique<TestNetwork>();
        if (side == online::Side::Left) {
            play = std::make_unique<MatchPlay>(*network, MatchPlay::Hosting{8000}, stage);
        } else {
            online::RoomCode code;
            ASSERT_TRUE(online::readRoomCode("ABCDEFG", code));
            play = std::make_unique<MatchPlay>(*network, MatchPlay::Joining{"127.0.0.1:8000", code}, stage);
        }
        play->poll(0.0);  // the link is open: the request goes out
    }

    // The server starts the match for `side` from the stage's own world,
    // giving this player `token` for its way back.
    void startMatch(online::Side side, online::ReturnToken token = 0x0123456789abcdefull) {
        const std::vector<std::uint8_t> state = encodeSnapshot(*game);
        online::MatchStart start;
        start.side = side;
        start.state = {state.data(), state.size()};
        network->inbox.emplace_back();
        online::encodeReturnToken(token, network->inbox.back());
        network->inbox.emplace_back();
        encodeMatchStart(start, network->inbox.back());
        play->poll(0.0);
        ASSERT_EQ(play->client().phase(), MatchClient::Phase::Playing);
    }

    void partner(online::PartnerNews news) {
        network->inbox.emplace_back();
        encodePartner(news, network->inbox.back());
        play->poll(0.0);
    }

    // The game's own inputs in the last Inputs message it sent.
    std::vector<std::uint8_t> lastInputsSent() const {
        const std::vector<online::Message> inputs = network->sentOf(online::MessageType::Inputs);
        if (inputs.empty()) return {};
        const online::Inputs& last = inputs.back().inputs;
        return {last.bytes.begin(), last.bytes.begin() + last.count};
    }

    // Pixels (of every other row and column) that drawOver changed on a
    // plain grey frame.
    int pixelsDrawnOver() {
        volley_test::fillBitmap(canvas, al_map_rgb(90, 90, 90));
        {
            drawing::ScopedDrawingTarget onCanvas(canvas);
            al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
            play->drawOver(FrameFit{0, 0, 1024, 600});
        }
        int changed = 0;
        for (int y = 0; y < 600; y += 2) {
            for (int x = 0; x < 1024; x += 2) {
                changed += !volley_test::sameRgb(volley_test::pixelAt(canvas, x, y), 90, 90, 90);
            }
        }
        return changed;
    }

    // Pixels of the columns within `margin` of the court's left and right
    // edges that drawOver changed.
    int pixelsDrawnAtTheSides(int margin) {
        pixelsDrawnOver();
        int changed = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x : {0, margin - 1, 1024 - margin, 1023}) {
                changed += !volley_test::sameRgb(volley_test::pixelAt(canvas, x, y), 90, 90, 90);
            }
        }
        return changed;
    }

    std::unique_ptr<TestNetwork> network;
    std::unique_ptr<MatchPlay> play;
};

// A server's refusal as long as a message holds, in the widest letters: the
// end's notice is cut to stay inside the court, and Escape still leaves.
TEST_F(MatchPlayTest, ARefusalOfAnyLengthStaysInsideTheCourt) {
    open(online::Side::Right);
    network->inbox.emplace_back();
    encodeRefused(online::RefusalReason::RoomFull, std::string(online::kMaxRefusalText, 'W').c_str(),
                  network->inbox.back());
    play->poll(0.0);
    ASSERT_EQ(play->client().phase(), MatchClient::Phase::Ended);
    EXPECT_GT(pixelsDrawnOver(), 1000) << "the end's sentence";
    EXPECT_EQ(pixelsDrawnAtTheSides(8), 0);
    EXPECT_EQ(play->tick(*scenery, holding({ALLEGRO_KEY_ESCAPE}), kTickSeconds, 0.0), TickEnd::Quit);
}

TEST_F(MatchPlayTest, EitherSetOfKeysPlaysOnesOwnSideAndTheScreenKeysStayHome) {
    namespace input = online::input;
    struct Case {
        std::set<int> keys;
        std::uint8_t input;
    };
    const Case cases[] = {
        {{ALLEGRO_KEY_A}, input::kRunLeft},
        {{ALLEGRO_KEY_LEFT}, input::kRunLeft},
        {{ALLEGRO_KEY_D}, input::kRunRight},
        {{ALLEGRO_KEY_RIGHT}, input::kRunRight},
        {{ALLEGRO_KEY_W}, input::kJump},
        {{ALLEGRO_KEY_UP}, input::kJump},
        {{ALLEGRO_KEY_9}, input::kComputerSwitch},  // either switch is one's own side's
        {{ALLEGRO_KEY_0}, input::kComputerSwitch},
        {{ALLEGRO_KEY_A, ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_UP},
         static_cast<std::uint8_t>(input::kRunLeft | input::kRunRight | input::kJump)},
        {{ALLEGRO_KEY_1, ALLEGRO_KEY_2, ALLEGRO_KEY_3, ALLEGRO_KEY_4}, 0},
        {{}, 0},
    };
    for (const online::Side side : {online::Side::Left, online::Side::Right}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(side) << ", input " << int{c.input});
            open(side);
            startMatch(side);
            for (int tick = 0; tick < 4; ++tick) {
                EXPECT_EQ(play->tick(*scenery, holding(c.keys), kTickSeconds, 0.0), TickEnd::Continue);
            }
            EXPECT_EQ(play->client().session().tick(), 4u);
            EXPECT_EQ(lastInputsSent(), std::vector<std::uint8_t>(4, c.input));
        }
    }
}

TEST_F(MatchPlayTest, TheScreenKeysChangeThisScreenAlone) {
    open(online::Side::Left);
    startMatch(online::Side::Left);
    const int fadeRate = scenery->fadeRate;
    const Game before = play->client().session().game();
    play->tick(*scenery, holding({ALLEGRO_KEY_2}), kTickSeconds, 0.0);
    EXPECT_GT(scenery->fadeRate, fadeRate);
    Game alone = before;  // the same tick with no key at all
    KeyList keyList;
    online::playMatchTick(alone, 0, 0, keyList);
    EXPECT_EQ(snapshotChecksum(play->client().session().game()), snapshotChecksum(alone));
}

TEST_F(MatchPlayTest, EscapeEndsTheProgramAndLeavesTheMatch) {
    open(online::Side::Right);
    startMatch(online::Side::Right);
    EXPECT_EQ(play->tick(*scenery, holding({ALLEGRO_KEY_D}), kTickSeconds, 0.0), TickEnd::Continue);
    EXPECT_EQ(play->tick(*scenery, holding({ALLEGRO_KEY_ESCAPE, ALLEGRO_KEY_D}), kTickSeconds, 0.0), TickEnd::Quit);
    EXPECT_TRUE(network->sentOf(online::MessageType::Leave).empty());
    play->finish();
    EXPECT_EQ(network->sentOf(online::MessageType::Leave).size(), 1u);
    EXPECT_TRUE(network->closed);
}

// The match runs on the time the loop hands its ticks, not on a clock of its
// own: its pings go out by that time alone, however long the test takes.
TEST_F(MatchPlayTest, TheMatchKeepsTheTimeTheLoopHandsIt) {
    open(online::Side::Left);
    startMatch(online::Side::Left);
    const std::size_t pingsAtStart = network->sentOf(online::MessageType::Ping).size();
    EXPECT_EQ(pingsAtStart, 1u) << "one ping as the link opened";
    double now = 0.0;
    for (int tick = 0; tick < 10 * kTicksPerSecond; ++tick) {
        play->tick(*scenery, holding({}), kTickSeconds, now);
        now += 1.0 / 128;  // exact in binary: the half seconds fall on ticks
    }
    // The loop's time ran from 0 to 9.37 s: a ping at each half second after the first.
    EXPECT_EQ(network->sentOf(online::MessageType::Ping).size(), pingsAtStart + 18);
}

TEST_F(MatchPlayTest, TheWorldShownIsTheCourtAtRestUntilTheMatchStarts) {
    open(online::Side::Left);
    EXPECT_EQ(&play->world(), &*game);
    network->inbox.emplace_back();
    online::RoomCode code;
    ASSERT_TRUE(online::readRoomCode("ABCDEFG", code));
    online::encodeRoomOpened(code, network->inbox.back());
    play->poll(0.0);
    play->tick(*scenery, holding({ALLEGRO_KEY_D}), kTickSeconds, 0.0);
    EXPECT_EQ(&play->world(), &*game);
    startMatch(online::Side::Left);
    EXPECT_EQ(&play->world(), &play->client().session().game());
}

TEST_F(MatchPlayTest, WordsOverTheFrameWhileWaitingWhenThePartnerGoesAndComesBack) {
    open(online::Side::Left);
    const int waiting = pixelsDrawnOver();
    EXPECT_GT(waiting, 1000) << "the room's notice while waiting";
    startMatch(online::Side::Left);
    EXPECT_EQ(pixelsDrawnOver(), 0) << "nothing while both play and no round trip is measured";
    partner(online::PartnerNews::Gone);
    EXPECT_GT(pixelsDrawnOver(), 1000) << "partner gone";
    partner(online::PartnerNews::Back);
    EXPECT_GT(pixelsDrawnOver(), 1000) << "partner back, for a while";
    for (int tick = 0; tick < 3 * kTicksPerSecond; ++tick) play->tick(*scenery, holding({}), kTickSeconds, 0.0);
    EXPECT_EQ(pixelsDrawnOver(), 0) << "the return told long enough";
}

TEST_F(MatchPlayTest, ASideTakenForGoneComesBackOnANewLinkOnceAndAWayBackThatFailsEndsIt) {
    open(online::Side::Right);
    startMatch(online::Side::Right);
    for (int tick = 0; tick < 10; ++tick) play->tick(*scenery, holding({ALLEGRO_KEY_D}), kTickSeconds, 0.0);
    const std::uint64_t shown = snapshotChecksum(play->world());
    // The server took this side for gone and closed its link.
    network->now = MatchNetwork::State::Closed;
    network->why = "closed by the server (1000)";
    play->poll(0.0);
    EXPECT_EQ(network->reconnects, 1);
    EXPECT_EQ(network->paths, std::vector<std::string>{"/?room=ABCDEFG"}) << "the way back names its room";
    EXPECT_EQ(snapshotChecksum(play->world()), shown) << "the last world stays on the screen";
    EXPECT_NE(&play->world(), &*game);
    play->poll(0.0);  // the new link is open: the side is asked back with the token
    const std::vector<online::Message> joins = network->sentOf(online::MessageType::ComeBack);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(online::roomCodeText(joins[0].code), "ABCDEFG");
    EXPECT_EQ(joins[0].token, 0x0123456789abcdefull);
    EXPECT_TRUE(network->sentOf(online::MessageType::JoinRoom).empty());
    EXPECT_GT(pixelsDrawnOver(), 1000) << "taking the side back";

    // The way back fails before playing: no third link, and the end is said.
    network->now = MatchNetwork::State::Closed;
    network->why = "Connection refused";
    play->poll(0.0);
    play->poll(0.0);
    EXPECT_EQ(network->reconnects, 1);
    EXPECT_EQ(play->client().phase(), MatchClient::Phase::Ended);
    EXPECT_GT(pixelsDrawnOver(), 1000) << "the end's sentence";
    EXPECT_EQ(play->tick(*scenery, holding({ALLEGRO_KEY_D}), kTickSeconds, 0.0), TickEnd::Continue);
    EXPECT_EQ(play->tick(*scenery, holding({ALLEGRO_KEY_ESCAPE}), kTickSeconds, 0.0), TickEnd::Quit);
}

// Paired with a player waiting on another process: the old link is let go
// (its refusal and close are not this match's end), and the room is joined on
// a new link that names it; the match then starts there as any join's does.
TEST_F(MatchPlayTest, AQuickMatchSentToARoomElsewhereJoinsItOnANewLink) {
    network = std::make_unique<TestNetwork>();
    play = std::make_unique<MatchPlay>(*network, MatchPlay::QuickMatch{"127.0.0.1:8000"}, stage);
    EXPECT_EQ(play->linkPath(), "/");
    play->poll(0.0);
    ASSERT_EQ(network->sentOf(online::MessageType::QuickMatch).size(), 1u);
    online::RoomCode elsewhere;
    ASSERT_TRUE(online::readRoomCode("K7MNP2Q", elsewhere));
    network->inbox.emplace_back();
    online::encodeGoToRoom(elsewhere, network->inbox.back());
    network->inbox.emplace_back();
    online::encodeRefused(online::RefusalReason::Closed, "", network->inbox.back());
    network->now = MatchNetwork::State::Closed;
    play->poll(0.0);
    EXPECT_EQ(network->reconnects, 1);
    EXPECT_EQ(network->paths, std::vector<std::string>{"/?room=K7MNP2Q"});
    EXPECT_NE(play->client().phase(), MatchClient::Phase::Ended);
    play->poll(0.0);
    const std::vector<online::Message> joins = network->sentOf(online::MessageType::JoinRoom);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(online::roomCodeText(joins[0].code), "K7MNP2Q");
    EXPECT_TRUE(network->sentOf(online::MessageType::QuickMatch).empty());
    startMatch(online::Side::Right);
    EXPECT_EQ(network->reconnects, 1);
}

TEST_F(MatchPlayTest, AWayBackThatPlaysMayComeBackAgain) {
    open(online::Side::Left);
    online::RoomCode code;
    ASSERT_TRUE(online::readRoomCode("HQST777", code));
    network->inbox.emplace_back();
    online::encodeRoomOpened(code, network->inbox.back());
    play->poll(0.0);
    for (int link = 1; link <= 3; ++link) {
        SCOPED_TRACE(testing::Message() << "link " << link);
        startMatch(online::Side::Left, 1000 + link);  // a new token with each start
        EXPECT_EQ(&play->world(), &play->client().session().game());
        network->now = MatchNetwork::State::Closed;
        play->poll(0.0);
        EXPECT_EQ(network->reconnects, link);
        play->poll(0.0);
        const std::vector<online::Message> joins = network->sentOf(online::MessageType::ComeBack);
        ASSERT_EQ(joins.size(), 1u);
        EXPECT_EQ(online::roomCodeText(joins[0].code), "HQST777");
        EXPECT_EQ(joins[0].token, 1000u + link);
    }
}

}  // namespace

// The rooms, the relay, the away side, the referee and the limits, in
// process: connections are numbers and time is what the test says.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "hall_fixture.h"

using online::MessageType;
using online::RefusalReason;
namespace input = online::input;

namespace {

const Bytes kNoInputs;

std::uint64_t chainOf(const Bytes& left, const Bytes& right) {
    InputChainWorld world;
    for (std::size_t i = 0; i < left.size(); ++i) world.play(left[i], right[i]);
    return world.checksum();
}

}  // namespace

TEST_F(HallTest, AnOpenedRoomStartsWhenItsCodeIsJoined) {
    connect(1);
    connect(2);
    Bytes bytes;
    online::encodeOpenRoom(bytes);
    receive(1, bytes);
    const online::Message opened = next(1);
    ASSERT_EQ(opened.type, MessageType::RoomOpened);
    online::encodeJoinRoom(opened.code, bytes);
    receive(2, bytes);
    for (ConnectionId id : {1, 2}) {
        const online::Message start = next(id);
        ASSERT_EQ(start.type, MessageType::MatchStart);
        EXPECT_EQ(start.start.side, id == 1 ? online::Side::Left : online::Side::Right);
        EXPECT_EQ(start.start.stateTick, 0u);
        EXPECT_EQ(start.start.resumeTick, 1u);
        InputChainWorld opening;
        EXPECT_TRUE(opening.decode(start.start.state.data, start.start.state.size));
        EXPECT_EQ(opening.checksum(), InputChainWorld().checksum());
    }
    EXPECT_EQ(counters.matchesStarted, 1u);
}

// A stranger cannot tell a live room from a code no room has: both answers
// are the same bytes.
TEST_F(HallTest, JoiningNoRoomOrAFullOneIsRefusedAlike) {
    const online::RoomCode code = pair(1, 2);
    connect(3);
    Bytes bytes;
    online::encodeJoinRoom(code, bytes);
    receive(3, bytes);
    ASSERT_FALSE(nothingFor(3));
    const Bytes full = outbox.sent[3].front();
    expectRefused(3, RefusalReason::NoSuchRoom);

    connect(4);
    online::RoomCode unknown = code;
    unknown[0] = unknown[0] == 'A' ? 'B' : 'A';
    online::encodeJoinRoom(unknown, bytes);
    receive(4, bytes);
    ASSERT_FALSE(nothingFor(4));
    EXPECT_EQ(outbox.sent[4].front(), full);
    expectRefused(4, RefusalReason::NoSuchRoom);
    EXPECT_EQ(refusals(RefusalReason::RoomFull), 0u);
    EXPECT_EQ(refusals(RefusalReason::NoSuchRoom), 2u);
    // the match itself goes on
    sendInputs(1, 0, 1, {input::kJump});
    EXPECT_EQ(next(2).type, MessageType::Inputs);
}

TEST_F(HallTest, QuickMatchPairsTheFirstTwoWaiting) {
    Bytes bytes;
    online::encodeQuickMatch(bytes);
    for (ConnectionId id : {1, 2, 3}) {
        connect(id);
        receive(id, bytes);
    }
    EXPECT_EQ(next(1).type, MessageType::RoomOpened);
    EXPECT_EQ(next(1).type, MessageType::Waiting);
    EXPECT_EQ(next(1).type, MessageType::MatchStart);
    EXPECT_EQ(next(2).type, MessageType::RoomOpened);
    EXPECT_EQ(next(2).type, MessageType::MatchStart);
    EXPECT_EQ(next(3).type, MessageType::RoomOpened);
    EXPECT_EQ(next(3).type, MessageType::Waiting);
    EXPECT_TRUE(nothingFor(3));
    // The one waiting gives up: the next two pair with each other.
    hall.closed(3, now);
    for (ConnectionId id : {4, 5}) {
        connect(id);
        receive(id, bytes);
    }
    EXPECT_EQ(next(4).type, MessageType::RoomOpened);
    EXPECT_EQ(next(4).type, MessageType::Waiting);
    EXPECT_EQ(next(4).type, MessageType::MatchStart);
    EXPECT_EQ(counters.quickMatches, 2u);
    EXPECT_EQ(hall.roomCount(), 2u);
}

TEST_F(HallTest, AnotherVersionIsRefusedAtTheDoor) {
    connect(1);
    Bytes bytes;
    online::encodeOpenRoom(bytes);
    bytes[1] = online::kProtocolVersion + 1;
    receive(1, bytes);
    expectRefused(1, RefusalReason::Version);
    EXPECT_EQ(hall.roomCount(), 0u);
}

TEST_F(HallTest, InputsReachThePartnerAndAreAcknowledged) {
    pair(1, 2);
    sendInputs(1, 0, 1, {input::kRunLeft, input::kJump, 0});
    online::Message toRight = next(2);
    ASSERT_EQ(toRight.type, MessageType::Inputs);
    EXPECT_EQ(toRight.inputs.first, 1u);
    ASSERT_EQ(toRight.inputs.count, 3);
    EXPECT_EQ(toRight.inputs.bytes[1], input::kJump);
    EXPECT_EQ(toRight.inputs.ack, 0u);      // nothing of the right side's yet
    EXPECT_EQ(toRight.inputs.current, 3u);  // the left side's tick
    EXPECT_TRUE(nothingFor(1));             // its ack comes with the partner's inputs

    // The right side acknowledges tick 2 only: tick 3 comes again, and the
    // left side learns its three ticks are held.
    sendInputs(2, 2, 1, {input::kRunRight, input::kRunRight});
    online::Message toLeft = next(1);
    EXPECT_EQ(toLeft.inputs.ack, 3u);
    EXPECT_EQ(toLeft.inputs.first, 1u);
    EXPECT_EQ(toLeft.inputs.count, 2);
    // A repeat of held ticks changes nothing; the new tick goes through.
    sendInputs(1, 2, 2, {input::kJump, 0, input::kRunRight});
    toRight = next(2);
    EXPECT_EQ(toRight.inputs.first, 3u);
    EXPECT_EQ(toRight.inputs.count, 2);
    EXPECT_EQ(toRight.inputs.bytes[1], input::kRunRight);
    EXPECT_EQ(toRight.inputs.ack, 2u);
    EXPECT_EQ(counters.inputsConfirmed, 6u);
}

TEST_F(HallTest, InputsThatBreakTheRulesCloseThatPlayerOnly) {
    struct Case {
        const char* name;
        std::uint32_t ack;
        std::uint32_t first;
        Bytes inputs;
        std::uint32_t current;
        RefusalReason reason;
    };
    // Before each case the left side holds ticks 1..10 and the right 1..5.
    const Case cases[] = {
        {"a gap", 0, 12, {0}, 0, RefusalReason::OutOfTurn},
        {"a confirmed tick changed", 0, 9, {0, input::kJump}, 0, RefusalReason::OutOfTurn},
        {"ticks far ahead", 0, 11, {0}, 5 + 241, RefusalReason::OutOfTurn},
        {"an ack of ticks never sent", 6, 11, {0}, 0, RefusalReason::OutOfTurn},
    };
    ConnectionId id = 1;
    for (const Case& c : cases) {
        const ConnectionId left = id++, right = id++;
        pair(left, right);
        sendInputs(left, 0, 1, Bytes(10, input::kJump));
        sendInputs(right, 0, 1, Bytes(5, 0));
        skipAll(left);
        skipAll(right);
        sendInputs(left, c.ack, c.first, c.inputs, c.current);
        expectRefused(left, c.reason);
        if (HasFailure()) ADD_FAILURE() << c.name;
        // The partner is told, and its side plays on against the computer.
        EXPECT_EQ(next(right).type, MessageType::Partner) << c.name;
        EXPECT_FALSE(outbox.closed.count(right)) << c.name;
    }
    EXPECT_EQ(refusals(RefusalReason::OutOfTurn), 4u);
    EXPECT_EQ(hall.roomCount(), 4u);
}

TEST_F(HallTest, WhatAPlayerMayNotSendWhereItIs) {
    connect(1);
    sendInputs(1, 0, 1, {0});
    expectRefused(1, RefusalReason::OutOfTurn);  // inputs in no match

    pair(2, 3);
    Bytes bytes;
    online::encodeOpenRoom(bytes);
    receive(2, bytes);
    expectRefused(2, RefusalReason::OutOfTurn);  // a second room

    connect(4);
    online::encodeChecksum(7, 1, bytes);
    receive(4, bytes);
    expectRefused(4, RefusalReason::OutOfTurn);  // a checksum out of turn

    connect(5);
    online::encodeWaiting(bytes);
    receive(5, bytes);
    expectRefused(5, RefusalReason::Malformed);  // the server's own message
    connect(6);
    receive(6, {4, 0, 0, 0, 0, 1, 0, 0, 0, 1, input::kAway, 1, 0, 0, 0});
    expectRefused(6, RefusalReason::Malformed);  // away is the server's to say
    EXPECT_EQ(refusals(RefusalReason::OutOfTurn), 3u);
    EXPECT_EQ(refusals(RefusalReason::Malformed), 2u);
}

TEST_F(HallTest, PingIsAnsweredAnywhere) {
    connect(1);
    Bytes bytes;
    online::encodePing(77, bytes);
    receive(1, bytes);
    const online::Message pong = next(1);
    EXPECT_EQ(pong.type, MessageType::Pong);
    EXPECT_EQ(pong.nonce, 77u);
}

TEST_F(HallTest, AGonePlayersSideIsConfirmedAwayAheadOfThePartner) {
    pair(1, 2);
    sendInputs(1, 0, 1, Bytes(20, 0));
    sendInputs(2, 20, 1, Bytes(30, input::kJump));
    skipAll(1);
    skipAll(2);
    hall.closed(1, now);
    EXPECT_EQ(next(2).type, MessageType::Partner);
    const online::Message away = next(2);
    ASSERT_EQ(away.type, MessageType::Inputs);
    EXPECT_EQ(away.inputs.first, 21u);
    // the right side is at tick 30: the away ticks reach past it
    ASSERT_GT(away.inputs.first + away.inputs.count - 1, 30u);
    for (int i = 0; i < away.inputs.count; ++i) EXPECT_EQ(away.inputs.bytes[i], input::kAway);
    const std::uint32_t awayUntil = away.inputs.first + away.inputs.count - 1;
    EXPECT_EQ(away.inputs.ack, 30u);

    // Every message of the remaining player is answered with more.
    sendInputs(2, awayUntil, 31, Bytes(10, 0));
    const online::Message more = next(2);
    EXPECT_EQ(more.inputs.first, awayUntil + 1);
    EXPECT_GT(more.inputs.first + more.inputs.count - 1, 40u);
    EXPECT_EQ(more.inputs.ack, 40u);
    EXPECT_EQ(counters.playersGone, 1u);
}

// A player whose partner's inputs came first says its checksum ahead of the
// referee, for a tick whose own input it had not yet sent, and leaves. The
// computer plays that tick: the checksum is not the referee's to hold it to.
TEST_F(HallTest, AGonePlayersChecksumAheadOfTheRefereeCostsNoResync) {
    pair(1, 2);
    sendInputs(2, 0, 1, Bytes(60, 0));
    sendInputs(2, 0, 61, Bytes(60, 0));
    sendInputs(1, 0, 1, Bytes(60, input::kRunLeft));
    sendInputs(1, 0, 61, Bytes(59, input::kRunLeft));
    Bytes bytes;
    online::encodeChecksum(120, chainOf(Bytes(120, input::kRunLeft), Bytes(120, 0)), bytes);
    receive(1, bytes);
    hall.closed(1, now);
    EXPECT_EQ(counters.playersGone, 1u);
    EXPECT_EQ(counters.resyncs, 0u);
}

TEST_F(HallTest, APlayerNotHeardForASecondIsGone) {
    pair(1, 2);
    now = 0.5;
    sendInputs(2, 0, 1, {0});
    now = 0.9;
    hall.sweep(now);
    EXPECT_FALSE(outbox.closed.count(1));  // heard at 0
    now = 1.1;
    hall.sweep(now);
    skipAll(1);
    EXPECT_TRUE(outbox.closed.count(1));
    EXPECT_EQ(refusals(RefusalReason::Idle), 1u);
    EXPECT_EQ(next(2).type, MessageType::Partner);
    EXPECT_EQ(next(2).type, MessageType::Inputs);  // the left side's ticks, away
    EXPECT_FALSE(outbox.closed.count(2));
}

TEST_F(HallTest, TheGonePlayerComesBackToItsSide) {
    const online::RoomCode code = pair(1, 2);
    sendInputs(1, 0, 1, Bytes(10, input::kRunLeft));
    sendInputs(2, 10, 1, Bytes(12, input::kRunRight));
    hall.closed(1, now);
    skipAll(2);
    sendInputs(2, 10, 13, Bytes(3, input::kJump));  // right at 15; away confirmed past it
    const online::Message awayTicks = next(2);
    const std::uint32_t awayUntil = awayTicks.inputs.first + awayTicks.inputs.count - 1;

    comeBack(3, code, tokens[1]);
    const online::Message start = next(3);
    ASSERT_EQ(start.type, MessageType::MatchStart);
    EXPECT_EQ(start.start.side, online::Side::Left);
    EXPECT_EQ(start.start.stateTick, 15u);  // the last tick both sides hold
    EXPECT_EQ(start.start.resumeTick, awayUntil + 1);
    ASSERT_EQ(start.start.ownInputs.size, awayUntil - 15);
    for (std::size_t i = 0; i < start.start.ownInputs.size; ++i) EXPECT_EQ(start.start.ownInputs.data[i], input::kAway);
    // The state is the referee's at tick 15.
    InputChainWorld state;
    ASSERT_TRUE(state.decode(start.start.state.data, start.start.state.size));
    Bytes left(10, input::kRunLeft), right(12, input::kRunRight);
    left.resize(15, input::kAway);
    right.insert(right.end(), 3, input::kJump);
    EXPECT_EQ(state.tick, 15u);
    EXPECT_EQ(state.checksum(), chainOf(left, right));
    // Then what the right side played beyond the state.
    const online::Message partner = next(3);
    EXPECT_EQ(partner.type, MessageType::Inputs);
    EXPECT_EQ(partner.inputs.first, 16u);
    EXPECT_EQ(next(2).type, MessageType::Partner);
    EXPECT_EQ(counters.playersBack, 1u);

    // It plays from its resume tick; ticks before it are not its own to send.
    sendInputs(3, 15, awayUntil + 1, {input::kJump});
    const online::Message relayed = next(2);
    EXPECT_EQ(relayed.inputs.bytes[relayed.inputs.count - 1], input::kJump);
    sendInputs(3, 15, awayUntil, {0, input::kJump});
    expectRefused(3, RefusalReason::OutOfTurn);
}

TEST_F(HallTest, ARoomClosesWhenBothHaveGone) {
    pair(1, 2);
    hall.closed(1, now);
    EXPECT_EQ(hall.roomCount(), 1u);
    hall.closed(2, now);
    EXPECT_EQ(hall.roomCount(), 0u);
    EXPECT_EQ(counters.roomsClosed, 1u);
}

TEST_F(HallTest, TheRefereeComparesChecksumsAndResendsItsState) {
    pair(1, 2);
    Bytes left, right;
    for (std::uint32_t tick = 1; tick <= 240; ++tick) {
        left.push_back(tick % 7 == 0 ? input::kJump : input::kRunLeft);
        right.push_back(tick % 5 == 0 ? input::kRunRight : 0);
    }
    // Tick 120's checksum comes before the referee gets there from the right
    // side, after it from the left.
    Bytes bytes;
    online::encodeChecksum(120, chainOf(Bytes(left.begin(), left.begin() + 120), Bytes(right.begin(), right.begin() + 120)), bytes);
    receive(2, bytes);
    for (std::uint32_t first = 1; first <= 240; first += 60) {
        sendInputs(1, 0, first, Bytes(left.begin() + first - 1, left.begin() + first + 59));
        sendInputs(2, 0, first, Bytes(right.begin() + first - 1, right.begin() + first + 59));
    }
    receive(1, bytes);
    EXPECT_EQ(counters.checksumsCompared, 2u);
    EXPECT_EQ(counters.resyncs, 0u);
    skipAll(1);
    skipAll(2);
    // A differing checksum: the referee's state goes back to that side.
    online::encodeChecksum(240, chainOf(left, right) ^ 1, bytes);
    receive(2, bytes);
    EXPECT_EQ(counters.resyncs, 1u);
    const online::Message resync = next(2);
    ASSERT_EQ(resync.type, MessageType::Resync);
    InputChainWorld state;
    ASSERT_TRUE(state.decode(resync.resync.state.data, resync.resync.state.size));
    EXPECT_EQ(resync.resync.tick, 240u);
    EXPECT_EQ(state.checksum(), chainOf(left, right));
    EXPECT_TRUE(nothingFor(1));
}

class HallLimitsTest : public HallTest {
protected:
    static Limits small() {
        Limits limits;
        limits.rooms = 2;
        limits.connectionsPerAddress = 3;
        return limits;
    }
    HallLimitsTest() : HallTest(small()) {}
};

TEST_F(HallLimitsTest, RoomsAndConnectionsPerAddress) {
    Bytes bytes;
    online::encodeOpenRoom(bytes);
    for (ConnectionId id : {1, 2, 3}) {
        connect(id, "10.0.0." + std::to_string(id));
        receive(id, bytes);
    }
    EXPECT_EQ(next(1).type, MessageType::RoomOpened);
    EXPECT_EQ(next(2).type, MessageType::RoomOpened);
    expectRefused(3, RefusalReason::ServerFull);

    for (ConnectionId id : {10, 11, 12}) connect(id, "10.0.0.9");
    EXPECT_TRUE(nothingFor(12));
    connect(13, "10.0.0.9");
    expectRefused(13, RefusalReason::TooManyConnections);
    // one of them leaves: there is room again for that address
    hall.closed(10, now);
    connect(14, "10.0.0.9");
    EXPECT_FALSE(outbox.closed.count(14));
    EXPECT_EQ(refusals(RefusalReason::ServerFull), 1u);
    EXPECT_EQ(refusals(RefusalReason::TooManyConnections), 1u);
}

// A game sends about 62 messages a second. Held up on the way for four
// seconds (a busy server, a relay, a radio waking), they arrive together and
// are still a fair player's.
TEST_F(HallTest, MessagesHeldUpForSecondsArriveTogetherUnrefused) {
    connect(2);
    Bytes ping;
    online::encodePing(1, ping);
    for (int second = 0; second < 3; ++second) {
        now += 1.0;
        for (int i = 0; i < 62; ++i) receive(2, ping);
    }
    now += 4.0;
    for (int i = 0; i < 4 * 62; ++i) receive(2, ping);
    EXPECT_FALSE(outbox.closed.count(2));
    EXPECT_EQ(refusals(RefusalReason::TooManyMessages), 0u);
}

TEST_F(HallTest, AFloodOrALongMessageIsRefused) {
    connect(2);
    Bytes ping;
    online::encodePing(1, ping);
    // Five seconds' worth, 1000, may come at once (held up on the way); the
    // 1001st is one too many.
    const int atOnce = static_cast<int>(Limits{}.messagesAtOnce());
    ASSERT_EQ(atOnce, 1000);
    for (int i = 0; i < atOnce; ++i) receive(2, ping);
    EXPECT_FALSE(outbox.closed.count(2));
    skipAll(2);
    receive(2, ping);
    expectRefused(2, RefusalReason::TooManyMessages);

    connect(3);
    receive(3, Bytes(online::kMaxPlayerMessageBytes + 1, 4));
    expectRefused(3, RefusalReason::MessageTooLong);
    // A steady 120 a second goes on for ever.
    connect(4);
    for (int i = 0; i < 1200; ++i) {
        now += 1.0 / 120;
        receive(4, ping);
    }
    EXPECT_FALSE(outbox.closed.count(4));
}

TEST_F(HallTest, IdleConnectionsAndRoomsClose) {
    Bytes bytes;
    online::encodeOpenRoom(bytes);
    connect(1);
    receive(1, bytes);
    EXPECT_EQ(next(1).type, MessageType::RoomOpened);
    connect(2);
    now = 59;
    hall.sweep(now);
    EXPECT_FALSE(outbox.closed.count(1));
    now = 61;
    hall.sweep(now);
    expectRefused(1, RefusalReason::Idle);
    expectRefused(2, RefusalReason::Idle);
    EXPECT_EQ(hall.roomCount(), 0u);

    // A match in which nothing comes from either side for minutes closes,
    // even while both keep pinging.
    pair(3, 4);
    Bytes ping;
    online::encodePing(1, ping);
    for (int second = 0; second <= 301; ++second) {
        now += 1.0;
        receive(3, ping);
        receive(4, ping);
        hall.sweep(now);
    }
    EXPECT_EQ(hall.roomCount(), 0u);
    EXPECT_GE(refusals(RefusalReason::Closed), 2u);
}

// A scratch folder, made before the hall that writes into it.
struct ScratchFolder {
    ScratchFolder() {
        char name[] = "/tmp/volley-record-XXXXXX";
        folder = mkdtemp(name);
    }
    ~ScratchFolder() { std::filesystem::remove_all(folder); }
    std::string folder;
};

class HallRecordTest : public ScratchFolder, public HallTest {
protected:
    HallRecordTest() : HallTest(Limits{}, folder) {}
};

TEST_F(HallRecordTest, EachMatchIsWrittenAsAKeyScript) {
    const online::RoomCode code = pair(1, 2);
    sendInputs(1, 0, 1, {input::kRunLeft | input::kJump, 0, input::kComputerSwitch});
    sendInputs(2, 3, 1, {input::kRunRight, input::kRunLeft | input::kRunRight | input::kJump, 0, 0});
    hall.closed(1, now);  // tick 4 on: the left side is away
    sendInputs(2, 4, 5, {0});
    hall.closed(2, now);  // the room closes and the record with it
    std::ifstream file(folder + "/" + online::roomCodeText(code) + "-1.keys");
    ASSERT_TRUE(file) << "no record";
    std::stringstream text;
    text << file.rdbuf();
    const std::string tick = "0.008333333333333333";
    EXPECT_EQ(text.str(), "# room " + online::roomCodeText(code) + ", match 1: the confirmed inputs of both sides, a tick a line\n" +
                              tick + " 1 23 83\n" + tick + " 82 83 84\n" + tick + " 36\n" + tick + " 250\n" +
                              tick + " 250\n");
    // The written tick length reads back as the exact online tick.
    EXPECT_EQ(std::stod(tick), 1.0 / 120);
}

// --- The rules a hostile player meets: guessed codes, the match's clock,
// resyncs, the quick match and the way back ---

class HallRulesTest : public HallTest {
protected:
    void joinFrom(ConnectionId id, const std::string& address, const online::RoomCode& code) {
        connect(id, address);
        Bytes bytes;
        online::encodeJoinRoom(code, bytes);
        receive(id, bytes);
    }
    online::RoomCode otherCode(online::RoomCode code, int change) {
        code[6] = code[6] == "23456789ABCDEFGH"[change % 16] ? 'Z' : "23456789ABCDEFGH"[change % 16];
        return code;
    }
    // Both sides play ticks first .. last, all zero, a chunk each in turn,
    // each acknowledging what the other sent.
    void playBoth(ConnectionId left, ConnectionId right, std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t from = first; from <= last; from += 60) {
            const std::uint32_t count = std::min<std::uint32_t>(60, last - from + 1);
            sendInputs(left, from - 1, from, Bytes(count, 0));
            sendInputs(right, from + count - 1, from, Bytes(count, 0));
        }
    }
};

TEST_F(HallRulesTest, WrongCodesFromOneAddressAreLimited) {
    const online::RoomCode code = pair(1, 2);
    // Five wrong codes at once from one address, a full room among them.
    joinFrom(10, "10.0.0.7", code);
    expectRefused(10, RefusalReason::NoSuchRoom);
    for (ConnectionId id = 11; id <= 14; ++id) {
        joinFrom(id, "10.0.0.7", otherCode(code, static_cast<int>(id)));
        expectRefused(id, RefusalReason::NoSuchRoom);
    }
    // The sixth is not even looked up, whatever the code.
    joinFrom(15, "10.0.0.7", otherCode(code, 15));
    expectRefused(15, RefusalReason::WrongCodes);
    pair(20, 21);  // another address (the fixture's) joins its room
    EXPECT_EQ(hall.roomCount(), 2u);
    // One more a twelfth of a minute later, and only one.
    now = 12.5;
    joinFrom(16, "10.0.0.7", otherCode(code, 16));
    expectRefused(16, RefusalReason::NoSuchRoom);
    joinFrom(17, "10.0.0.7", otherCode(code, 17));
    expectRefused(17, RefusalReason::WrongCodes);
    EXPECT_EQ(refusals(RefusalReason::WrongCodes), 2u);
}

TEST_F(HallRulesTest, AFriendWhoMistypesStillJoins) {
    Bytes bytes;
    online::encodeOpenRoom(bytes);
    connect(1);
    receive(1, bytes);
    const online::RoomCode code = next(1).code;
    for (ConnectionId id = 2; id <= 4; ++id) {
        joinFrom(id, "10.0.0.8", otherCode(code, static_cast<int>(id)));
        expectRefused(id, RefusalReason::NoSuchRoom);
    }
    joinFrom(5, "10.0.0.8", code);
    EXPECT_EQ(next(5).type, MessageType::MatchStart);
}

// The match's clock starts with the match; a side may run at most 240 ticks
// past it, whatever its partner does.
TEST_F(HallRulesTest, NoSideRunsAheadOfTheMatchClock) {
    struct Case {
        const char* name;
        double secondsIn;
        std::uint32_t current;
        bool refused;
    };
    const Case cases[] = {
        {"at the start, the window", 0.0, 240, false},
        {"at the start, past it", 0.0, 241, true},
        {"a second in, the window", 1.0, 360, false},
        {"a second in, past it", 1.0, 361, true},
        {"a minute in, past it", 60.0, 7200 + 241, true},
    };
    ConnectionId id = 1;
    for (const Case& c : cases) {
        const ConnectionId left = id++, right = id++;
        const double startedAt = now;
        pair(left, right);
        now = startedAt + c.secondsIn;
        // The partner is far enough on that its rule of 240 ticks allows it.
        const std::uint32_t partnerAt = c.current > 240 ? c.current - 240 : 1;
        playBoth(left, right, 1, partnerAt);
        skipAll(left);
        skipAll(right);
        sendInputs(left, partnerAt, 0, kNoInputs, c.current);
        if (c.refused) {
            expectRefused(left, RefusalReason::OutOfTurn);
        } else {
            EXPECT_EQ(next(right).type, MessageType::Inputs) << c.name;
            EXPECT_FALSE(outbox.closed.count(left)) << c.name;
        }
        if (HasFailure()) ADD_FAILURE() << c.name;
        now += 1000.0;  // the next case's match starts later on the hall's clock
    }
}

// The tests' fast matches run their clocks four times faster: the match's
// clock keeps up with them.
TEST(HallClock, RunsAsFastAsThePlayersClocks) {
    for (const double speed : {1.0, 4.0}) {
        Limits limits;
        limits.runFaster(speed);
        Counters counters;
        RecordingOutbox outbox;
        Hall hall(limits, counters, outbox, [] { return std::make_unique<InputChainWorld>(); });
        Bytes bytes;
        hall.opened(1, "127.0.0.1", 0.0);
        hall.opened(2, "127.0.0.1", 0.0);
        online::encodeOpenRoom(bytes);
        hall.received(1, bytes.data(), bytes.size(), 0.0);
        online::Message opened;
        ASSERT_TRUE(online::decode(outbox.sent[1].back().data(), outbox.sent[1].back().size(),
                                   online::Direction::FromServer, opened));
        online::encodeJoinRoom(opened.code, bytes);
        hall.received(2, bytes.data(), bytes.size(), 0.0);
        // Both sides at one tick a message, in step, on their clocks, for two
        // seconds of real time: 240 ticks past the match's clock at real speed.
        const std::uint32_t ticks = static_cast<std::uint32_t>(2 * 120 * speed);
        for (std::uint32_t tick = 1; tick <= ticks; ++tick) {
            const double now = tick / (120.0 * speed);
            for (ConnectionId id : {1, 2}) {
                online::Inputs in;
                in.ack = tick - 1;
                in.first = tick;
                in.count = 1;
                in.current = tick;
                online::encodeInputs(in, bytes);
                hall.received(id, bytes.data(), bytes.size(), now);
            }
        }
        EXPECT_TRUE(outbox.closed.empty()) << "speed " << speed;
        EXPECT_EQ(counters.inputsConfirmed, 2u * ticks) << "speed " << speed;
    }
}

TEST_F(HallRulesTest, LyingChecksumsCostFewResyncsAndEachTickIsSaidOnce) {
    pair(1, 2);
    now = 10.0;
    skipAll(1);
    // The left side lies at every checksum tick: three resyncs at once, then
    // two a minute; the rest are counted only.
    Bytes bytes;
    for (std::uint32_t tick = 120; tick <= 720; tick += 120) {
        playBoth(1, 2, tick - 119, tick);
        online::encodeChecksum(tick, 1, bytes);
        receive(1, bytes);
    }
    EXPECT_EQ(counters.resyncs, 3u);
    EXPECT_EQ(counters.resyncsWithheld, 3u);
    now += 30.5;
    playBoth(1, 2, 721, 840);
    online::encodeChecksum(840, 1, bytes);
    receive(1, bytes);
    EXPECT_EQ(counters.resyncs, 4u);
    int resyncs = 0;
    while (!nothingFor(1)) resyncs += next(1).type == MessageType::Resync;
    EXPECT_EQ(resyncs, 4);
    EXPECT_FALSE(outbox.closed.count(1));

    // The right side says one checksum tick twice: the second is out of turn.
    skipAll(2);
    online::encodeChecksum(840, chainOf(Bytes(840, 0), Bytes(840, 0)) ^ 1, bytes);
    receive(2, bytes);
    EXPECT_EQ(next(2).type, MessageType::Resync);
    receive(2, bytes);
    expectRefused(2, RefusalReason::OutOfTurn);
    EXPECT_EQ(counters.resyncs, 5u);
}

// A quick match pairs only with a player still there: one not heard from
// for seconds is let go, and the newcomer waits instead.
TEST_F(HallRulesTest, AQuickMatchPairsOnlyAPlayerStillThere) {
    struct Case {
        const char* name;
        double silentFor;
        bool paired;
    };
    const Case cases[] = {
        {"heard a moment ago", 0.5, true},
        {"heard two seconds ago", 2.0, true},
        {"silent for three seconds", 3.0, false},
        {"silent for a minute less a second", 59.0, false},
    };
    Bytes quick;
    online::encodeQuickMatch(quick);
    ConnectionId id = 1;
    for (const Case& c : cases) {
        const ConnectionId waiter = id++, newcomer = id++;
        connect(waiter);
        receive(waiter, quick);
        now += c.silentFor;
        connect(newcomer);
        receive(newcomer, quick);
        EXPECT_EQ(next(waiter).type, MessageType::RoomOpened) << c.name;
        EXPECT_EQ(next(waiter).type, MessageType::Waiting) << c.name;
        EXPECT_EQ(next(newcomer).type, MessageType::RoomOpened) << c.name;
        if (c.paired) {
            EXPECT_EQ(next(waiter).type, MessageType::MatchStart) << c.name;
            EXPECT_EQ(next(newcomer).type, MessageType::MatchStart) << c.name;
        } else {
            expectRefused(waiter, RefusalReason::Idle);
            EXPECT_EQ(next(newcomer).type, MessageType::Waiting) << c.name;
            EXPECT_TRUE(nothingFor(newcomer)) << c.name;
            hall.closed(newcomer, now);
        }
        if (HasFailure()) ADD_FAILURE() << c.name;
        now += 100.0;
    }
    EXPECT_EQ(counters.quickMatches, 2u);
}

// A paired connection asking again is refused, and the next one to ask
// waits for someone else.
TEST_F(HallRulesTest, AQuickMatchConnectionIsPairedOnce) {
    Bytes quick;
    online::encodeQuickMatch(quick);
    for (ConnectionId id : {1, 2}) {
        connect(id);
        receive(id, quick);
    }
    skipAll(1);
    receive(1, quick);
    expectRefused(1, RefusalReason::OutOfTurn);
    connect(3);
    receive(3, quick);
    EXPECT_EQ(next(3).type, MessageType::RoomOpened);
    EXPECT_EQ(next(3).type, MessageType::Waiting);
    EXPECT_TRUE(nothingFor(3));
}

// The partner says its tick is as far ahead as it may, message after
// message, sending no inputs: the away side is confirmed no further than a
// message's worth past what the partner sent, and its player comes back.
TEST_F(HallRulesTest, APartnerCannotKeepTheGonePlayerOut) {
    const online::RoomCode code = pair(1, 2);
    playBoth(1, 2, 1, 10);
    hall.closed(1, now);
    now = 60.0;
    std::uint32_t awayUntil = 10;
    for (int i = 0; i < 40; ++i) {
        skipAll(2);
        sendInputs(2, awayUntil, 0, kNoInputs, awayUntil + 240);
        const online::Message away = next(2);
        ASSERT_EQ(away.type, MessageType::Inputs);
        if (away.inputs.count) awayUntil = away.inputs.first + away.inputs.count - 1;
    }
    EXPECT_LE(awayUntil, 10u + online::kMaxInputsPerMessage + 15u);
    comeBack(3, code, tokens[1]);
    const online::Message back = next(3);
    ASSERT_EQ(back.type, MessageType::MatchStart);
    EXPECT_EQ(back.start.stateTick, 10u);
    EXPECT_EQ(back.start.resumeTick, awayUntil + 1);
    EXPECT_EQ(counters.playersBack, 1u);
}

// The room's code is no key to a gone player's side: only the token its
// player was given with its start takes it back, and a new one comes with
// each return.
TEST_F(HallRulesTest, OnlyThePlayerWhoLeftTakesItsSideBack) {
    const online::RoomCode code = pair(1, 2);
    const online::ReturnToken left = tokens[1], right = tokens[2];
    EXPECT_NE(left, right);
    EXPECT_NE(left, 0u);
    playBoth(1, 2, 1, 10);
    hall.closed(1, now);
    struct Case {
        const char* name;
        bool join;
        online::ReturnToken token;
    };
    const Case strangers[] = {
        {"the code alone", true, 0},
        {"a token one bit off", false, left ^ 1},
        {"a token off in its top bit", false, left ^ (online::ReturnToken{1} << 63)},
        {"the partner's token", false, right},
    };
    ConnectionId id = 10;
    for (const Case& c : strangers) {
        if (c.join) {
            joinFrom(id, "10.1.0.1", code);
        } else {
            connect(id, "10.1.0.1");
            Bytes bytes;
            online::encodeComeBack(code, c.token, bytes);
            receive(id, bytes);
        }
        expectRefused(id, RefusalReason::NoSuchRoom);
        if (HasFailure()) ADD_FAILURE() << c.name;
        ++id;
    }
    comeBack(20, code, left);
    const online::Message back = next(20);
    ASSERT_EQ(back.type, MessageType::MatchStart);
    EXPECT_EQ(back.start.side, online::Side::Left);
    EXPECT_NE(tokens[20], left);
    // Gone again: the first token is spent, the new one works.
    hall.closed(20, now);
    comeBack(21, code, left);
    expectRefused(21, RefusalReason::NoSuchRoom);
    comeBack(22, code, tokens[20]);
    EXPECT_EQ(next(22).type, MessageType::MatchStart);
    EXPECT_EQ(counters.playersBack, 2u);
}

// A hall of one shard, for each of a table of shards.
class ShardHallTest : public HallTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    ShardHallTest() : HallTest(Limits{}, {}, GetParam()) {}

    void expectOfShard(const online::RoomCode& code, const char* how) {
        EXPECT_EQ(code[0], online::kRoomCodeAlphabet[GetParam()]) << how << ": " << online::roomCodeText(code);
        EXPECT_EQ(online::roomCodeShard(code), GetParam()) << how;
        for (char symbol : code) EXPECT_TRUE(online::isRoomCodeSymbol(symbol)) << how;
    }
    void joinFrom(ConnectionId id, const std::string& address, const online::RoomCode& code) {
        connect(id, address);
        Bytes bytes;
        online::encodeJoinRoom(code, bytes);
        receive(id, bytes);
    }
};

TEST_P(ShardHallTest, EveryCodeItOpensStartsWithItsSymbol) {
    Bytes bytes;
    online::encodeOpenRoom(bytes);
    online::RoomCode first{};
    for (ConnectionId id = 1; id <= 40; ++id) {
        connect(id, "198.51.100." + std::to_string(id));
        receive(id, bytes);
        const online::Message opened = next(id);
        ASSERT_EQ(opened.type, MessageType::RoomOpened);
        expectOfShard(opened.code, "a room opened");
        if (id == 1) first = opened.code;
    }
    EXPECT_EQ(hall.roomCount(), 40u);
    connect(50, "198.51.100.50");
    online::encodeQuickMatch(bytes);
    receive(50, bytes);
    const online::Message quick = next(50);
    ASSERT_EQ(quick.type, MessageType::RoomOpened);
    expectOfShard(quick.code, "a quick match");
    expectOfShard(hall.openRoomForHost(now), "a host's room");

    // The same code but for its first symbol is another shard's: no room here.
    online::RoomCode elsewhere = first;
    elsewhere[0] = online::kRoomCodeAlphabet[(GetParam() + 1) % online::kRoomCodeShards];
    joinFrom(60, "203.0.113.60", elsewhere);
    expectRefused(60, RefusalReason::NoSuchRoom);
    // Its own code is joined as ever.
    joinFrom(61, "203.0.113.61", first);
    EXPECT_EQ(next(61).type, MessageType::MatchStart);
}

INSTANTIATE_TEST_SUITE_P(Shards, ShardHallTest, ::testing::Values(0u, 1u, 8u, 29u, 30u));

// Without a shard, codes start with any symbol: 200 rooms' first symbols are
// not all one.
TEST_F(HallTest, WithoutAShardCodesStartAnywhere) {
    std::set<char> firsts;
    for (int i = 0; i < 200; ++i) firsts.insert(hall.openRoomForHost(now)[0]);
    EXPECT_GT(firsts.size(), 10u);
}

TEST_F(HallTest, TheGaugesCountRoomsByPhaseAndPlayers) {
    pair(1, 2);
    pair(3, 4);
    connect(5);
    Bytes bytes;
    online::encodeOpenRoom(bytes);
    receive(5, bytes);
    connect(6);
    hall.closed(4, now);  // its partner plays on against the computer
    const HallGauges gauges = hall.gauges();
    EXPECT_EQ(gauges.rooms, 3u);
    EXPECT_EQ(gauges.waiting, 1u);
    EXPECT_EQ(gauges.playing, 1u);
    EXPECT_EQ(gauges.partnerAway, 1u);
    EXPECT_EQ(gauges.players, 5u);
    EXPECT_EQ(gauges.seated, 4u);
}

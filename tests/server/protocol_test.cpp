// The protocol's messages as bytes: each survives its trip through encode
// and decode, and decode refuses whatever is not exactly one well-formed
// message, without ever reading outside what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "online/protocol.h"
#include "online/room_code.h"
#include "online/side_keys.h"

using namespace online;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies exactly kRoomCodeLength characters and no terminator, so the text must be at least that
// long.
RoomCode code(const char* text) {
    RoomCode result{};
    std::memcpy(result.data(), text, kRoomCodeLength);
    return result;
}

// Builds an Inputs with a fixed ack of 41; count may run from 0 up to kMaxInputsPerMessage.
Inputs someInputs(std::uint32_t first, std::uint8_t count, std::uint8_t pattern) {
    Inputs inputs;
    inputs.ack = 41;
    inputs.first = first;
    inputs.count = count;
    // Masking with input::kFromPlayer keeps only bits a player may send, so these inputs decode
    // from a player too.
    for (std::uint8_t i = 0; i < count; ++i) inputs.bytes[i] = (pattern + i) & input::kFromPlayer;
    // current lies two ticks past the last input, first + count - 1: for first 1000 and count 5,
    // inputs cover 1000 to 1004 and current is 1007, never short of the inputs.
    inputs.current = first + count + 2;
    return inputs;
}

// Writes a decoded message again with the encoders: for a message that
// decoded, the bytes must come out as they went in.
Bytes reencode(const Message& m) {
    // A fresh buffer, so the output holds this one message only.
    Bytes out;
    switch (m.type) {
        // These four encoders write their own version, so bytes 1 and 2 are overwritten, low byte
        // first, with the decoded one; a message of another version then still comes out as it
        // went in.
        case MessageType::OpenRoom: encodeOpenRoom(out); out[1] = m.version & 0xff; out[2] = m.version >> 8; break;
        case MessageType::QuickMatch: encodeQuickMatch(out); out[1] = m.version & 0xff; out[2] = m.version >> 8; break;
        case MessageType::JoinRoom: encodeJoinRoom(m.code, out); out[1] = m.version & 0xff; out[2] = m.version >> 8; break;
        case MessageType::ComeBack:
            encodeComeBack(m.code, m.token, out);
            out[1] = m.version & 0xff;
            out[2] = m.version >> 8;
            break;
        case MessageType::Inputs: encodeInputs(m.inputs, out); break;
        case MessageType::Checksum: encodeChecksum(m.tick, m.checksum, out); break;
        case MessageType::Ping: encodePing(m.nonce, out); break;
        case MessageType::Leave: encodeLeave(out); break;
        case MessageType::RoomOpened: encodeRoomOpened(m.code, out); break;
        case MessageType::Waiting: encodeWaiting(out); break;
        case MessageType::MatchStart: encodeMatchStart(m.start, out); break;
        case MessageType::Resync: encodeResync(m.resync, out); break;
        case MessageType::Partner: encodePartner(m.partner, out); break;
        case MessageType::Pong: encodePong(m.nonce, out); break;
        case MessageType::ReturnToken: encodeReturnToken(m.token, out); break;
        // The refusal text is a pointer and length with no terminator; it is copied into a
        // std::string to give encodeRefused the NUL-terminated text it takes.
        case MessageType::Refused: {
            const std::string text(reinterpret_cast<const char*>(m.refused.text.data), m.refused.text.size);
            encodeRefused(m.refused.reason, text.c_str(), out);
            break;
        }
    }
    return out;
}

// name labels failures; direction is the one the message is decoded in.
struct Sample {
    const char* name;
    Direction direction;
    Bytes bytes;
};

// One well-formed message of every type, each in the direction it travels.
std::vector<Sample> samples() {
    // Static, because the encoding lambdas below capture nothing and can name only static locals;
    // the match start and resync states point into these bytes.
    static const Bytes state = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    static const Bytes away = {input::kAway, input::kAway, input::kAway};
    std::vector<Sample> all;
    // Runs the given encoder into a fresh buffer and keeps the result with its name and direction.
    auto add = [&all](const char* name, Direction direction, auto&& encode) {
        Bytes bytes;
        encode(bytes);
        all.push_back({name, direction, bytes});
    };
    const Direction up = Direction::FromPlayer, down = Direction::FromServer;
    add("open room", up, [](Bytes& b) { encodeOpenRoom(b); });
    add("join room", up, [](Bytes& b) { encodeJoinRoom(code("AB23XYZ"), b); });
    add("quick match", up, [](Bytes& b) { encodeQuickMatch(b); });
    add("come back", up, [](Bytes& b) { encodeComeBack(code("HQST777"), 0xfedcba9876543210ull, b); });
    add("inputs, none", up, [](Bytes& b) { encodeInputs(someInputs(0, 0, 0), b); });
    // As many inputs as a message may hold: the longest Inputs there is.
    add("inputs, full", up, [](Bytes& b) { encodeInputs(someInputs(7, kMaxInputsPerMessage, 3), b); });
    add("checksum", up, [](Bytes& b) { encodeChecksum(240, 0x0123456789abcdefull, b); });
    add("ping", up, [](Bytes& b) { encodePing(0xdeadbeef, b); });
    add("leave", up, [](Bytes& b) { encodeLeave(b); });
    add("room opened", down, [](Bytes& b) { encodeRoomOpened(code("ZZZZ222"), b); });
    add("waiting", down, [](Bytes& b) { encodeWaiting(b); });
    // Inputs also travel from the server, and only there may a byte be input::kAway; from a player
    // the case list refuses it.
    add("partner inputs, away", down, [](Bytes& b) {
        Inputs inputs = someInputs(100, 3, 0);
        inputs.bytes[1] = input::kAway;
        encodeInputs(inputs, b);
    });
    add("match start", down, [](Bytes& b) {
        MatchStart start;
        start.side = Side::Right;
        start.state = {state.data(), state.size()};
        encodeMatchStart(start, b);
    });
    // Coming back adds stateTick, resumeTick and the player's own inputs, here three away bytes.
    add("match start, coming back", down, [](Bytes& b) {
        MatchStart start;
        start.side = Side::Left;
        start.stateTick = 500;
        start.resumeTick = 504;
        start.state = {state.data(), state.size()};
        start.ownInputs = {away.data(), away.size()};
        encodeMatchStart(start, b);
    });
    add("resync", down, [](Bytes& b) {
        Resync resync;
        resync.tick = 1200;
        resync.state = {state.data(), state.size()};
        encodeResync(resync, b);
    });
    add("partner gone", down, [](Bytes& b) { encodePartner(PartnerNews::Gone, b); });
    add("partner back", down, [](Bytes& b) { encodePartner(PartnerNews::Back, b); });
    add("pong", down, [](Bytes& b) { encodePong(7, b); });
    add("return token", down, [](Bytes& b) { encodeReturnToken(0x8000000000000001ull, b); });
    add("refused", down, [](Bytes& b) { encodeRefused(RefusalReason::RoomFull, "both sides taken", b); });
    return all;
}

// Decodes into a throwaway message; only whether decode accepted counts.
bool decodes(const Bytes& bytes, Direction direction) {
    Message message;
    return decode(bytes.data(), bytes.size(), direction, message);
}

Direction other(Direction direction) {
    return direction == Direction::FromPlayer ? Direction::FromServer : Direction::FromPlayer;
}

}  // namespace

TEST(Protocol, EveryMessageComesBackAsItWent) {
    for (const Sample& sample : samples()) {
        Message message;
        // ASSERT stops at the first sample that fails to decode, since reencoding a failed decode
        // would compare nothing.
        ASSERT_TRUE(decode(sample.bytes.data(), sample.bytes.size(), sample.direction, message)) << sample.name;
        // Byte-for-byte equality shows decode kept every field the encoder wrote.
        EXPECT_EQ(reencode(message), sample.bytes) << sample.name;
    }
}

TEST(Protocol, FieldsAreReadWhereTheyWereWritten) {
    Bytes bytes;
    Inputs sent = someInputs(1000, 5, 2);
    sent.ack = 0x01020304;
    encodeInputs(sent, bytes);
    // type, ack, first, count, 5 inputs, current: little-endian throughout
    ASSERT_EQ(bytes.size(), 1u + 4 + 4 + 1 + 5 + 4);
    EXPECT_EQ(bytes[0], static_cast<std::uint8_t>(MessageType::Inputs));
    // ack 0x01020304 must be laid out as 04 03 02 01, low byte first.
    EXPECT_EQ((Bytes{bytes[1], bytes[2], bytes[3], bytes[4]}), (Bytes{4, 3, 2, 1}));
    Message got;
    ASSERT_TRUE(decode(bytes.data(), bytes.size(), Direction::FromPlayer, got));
    EXPECT_EQ(got.inputs.ack, sent.ack);
    EXPECT_EQ(got.inputs.first, 1000u);
    EXPECT_EQ(got.inputs.count, 5);
    EXPECT_EQ(got.inputs.current, sent.current);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got.inputs.bytes[i], sent.bytes[i]);

    const Bytes state = {9, 8, 7};
    const Bytes away = {input::kAway, input::kAway};
    MatchStart start;
    start.side = Side::Right;
    start.stateTick = 70000;
    start.resumeTick = 70003;
    start.state = {state.data(), state.size()};
    start.ownInputs = {away.data(), away.size()};
    encodeMatchStart(start, bytes);
    ASSERT_TRUE(decode(bytes.data(), bytes.size(), Direction::FromServer, got));
    EXPECT_EQ(got.start.side, Side::Right);
    EXPECT_EQ(got.start.stateTick, 70000u);
    EXPECT_EQ(got.start.resumeTick, 70003u);
    // state and ownInputs come back as pointer and length; they are copied out to compare with
    // what was sent.
    EXPECT_EQ(Bytes(got.start.state.data, got.start.state.data + got.start.state.size), state);
    EXPECT_EQ(Bytes(got.start.ownInputs.data, got.start.ownInputs.data + got.start.ownInputs.size), away);
}

TEST(Protocol, AMessageCutShortOrRunningOnIsRefused) {
    for (const Sample& sample : samples()) {
        // Every prefix, from empty to one byte short, must be refused.
        for (std::size_t length = 0; length < sample.bytes.size(); ++length) {
            const Bytes cut(sample.bytes.begin(), sample.bytes.begin() + length);
            EXPECT_FALSE(decodes(cut, sample.direction)) << sample.name << " cut to " << length;
        }
        Bytes longer = sample.bytes;
        // One trailing zero makes more than one message's bytes, and must be refused too.
        longer.push_back(0);
        EXPECT_FALSE(decodes(longer, sample.direction)) << sample.name << " with a byte more";
    }
}

TEST(Protocol, EachMessageTravelsOneWayOnly) {
    for (const Sample& sample : samples()) {
        // Inputs travel both ways, so they are the one type skipped here.
        if (sample.bytes[0] == static_cast<std::uint8_t>(MessageType::Inputs)) continue;
        EXPECT_FALSE(decodes(sample.bytes, other(sample.direction))) << sample.name;
    }
}

TEST(Protocol, FieldsOutOfRangeAreRefused) {
    struct Case {
        const char* name;
        Direction direction;
        Bytes bytes;
    };
    // Builds raw bytes by hand in the layout checked above: type byte, a zero ack, first, count,
    // count copies of fill, then current, every multibyte field low byte first.
    auto inputs = [](std::uint32_t first, std::uint8_t count, std::uint32_t current, std::uint8_t fill) {
        Bytes b = {4, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(first >> (8 * i)));
        b.push_back(count);
        for (int i = 0; i < count; ++i) b.push_back(fill);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(current >> (8 * i)));
        return b;
    };
    const Direction up = Direction::FromPlayer, down = Direction::FromServer;
    // Each case breaks one rule; the accepted rows after the loop are their unbroken forms.
    const std::vector<Case> cases = {
        {"empty", up, {}},
        {"unknown type 0", up, {0}},
        {"unknown type 255", down, {255}},
        {"65 inputs", up, inputs(1, 65, 100, 0)},
        {"a bit no input has", up, inputs(1, 1, 1, 1 << 5)},
        {"the top bit", down, inputs(1, 1, 1, 0x80)},
        {"away from a player", up, inputs(1, 1, 1, input::kAway)},
        {"inputs for tick 0", up, inputs(0, 1, 1, 0)},
        {"inputs past the sender's tick", up, inputs(10, 3, 11, 0)},
        {"inputs past the last tick there is", up, inputs(0xffffffff, 2, 0xffffffff, 0)},
        {"a code with O", up, {2, 1, 0, 'A', 'B', 'C', 'O', '2', '3', '4'}},
        {"a code with 0", up, {2, 1, 0, 'A', 'B', 'C', '0', '2', '3', '4'}},
        {"a code in small letters", up, {2, 1, 0, 'a', 'b', 'c', 'd', '2', '3', '4'}},
        {"a way back with a code with 1", up, {8, 2, 0, 'A', 'B', 'C', '1', '2', '3', '4', 1, 2, 3, 4, 5, 6, 7, 8}},
        {"a code with NUL", down, {65, 'A', 'B', 'C', 0, '2', '3', '4'}},
        {"partner news 2", down, {69, 2}},
        {"refusal reason 0", down, {71, 0, 0}},
        {"refusal reason past the last", down, {71, kLastRefusalReason + 1, 0}},
        {"refusal text longer than said", down, {71, 1, 5, 'a', 'b'}},
        {"refusal text with a NUL", down, {71, 1, 3, 'a', 0, 'b'}},
        {"match start for side 2", down, {67, 2, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 9}},
        {"match start resuming before its state", down, {67, 0, 5, 0, 0, 0, 5, 0, 0, 0, 1, 0, 9}},
        {"match start with no state", down, {67, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"match start with its inputs missing", down, {67, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 9, 16}},
        {"match start with a bad input", down, {67, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 9, 0x40}},
        {"match start catching up too far", down, {67, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 9}},
        {"resync with a state too long", down, {68, 0, 0, 0, 0, 0xff, 0xff, 1}},
    };
    // The case name is printed when a broken message is accepted.
    for (const Case& c : cases) EXPECT_FALSE(decodes(c.bytes, c.direction)) << c.name;
    // and the row it was cut from, to show each case fails on its own fault
    EXPECT_TRUE(decodes(inputs(1, 64, 100, 0), up));
    // First 10 with count 3 covers ticks 10 to 12, so current 12 is accepted where 11 was refused;
    // and kAway is accepted from the server.
    EXPECT_TRUE(decodes(inputs(10, 3, 12, input::kAway), down));
    // D in place of O, 0 or small letters reads.
    EXPECT_TRUE(decodes({2, 1, 0, 'A', 'B', 'C', 'D', '2', '3', '4'}, up));
    // The same code with the eight bytes after it, D in place of 1, reads.
    EXPECT_TRUE(decodes({8, 2, 0, 'A', 'B', 'C', 'D', '2', '3', '4', 1, 2, 3, 4, 5, 6, 7, 8}, up));
    // Differs by one byte from the missing-inputs case (2 where it had 3) and from the bad-input
    // case (0x10 where it had 0x40).
    EXPECT_TRUE(decodes({67, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 9, 0x10}, down));
}

TEST(Protocol, RefusalTextsAreCutToWhatTheirLengthHolds) {
    const std::string longText(400, 'x');
    Bytes bytes;
    encodeRefused(RefusalReason::Idle, longText.c_str(), bytes);
    Message message;
    ASSERT_TRUE(decode(bytes.data(), bytes.size(), Direction::FromServer, message));
    // The 400 characters are cut: the decoded text holds kMaxRefusalText bytes.
    EXPECT_EQ(message.refused.text.size, kMaxRefusalText);
}

// Random bytes, and valid messages with bytes changed: decode may accept
// only what it can write back byte for byte. Run under the sanitizers, any
// read past the end fails the run.
TEST(Protocol, RandomBytesAreRefusedOrReadExactly) {
    // A fixed seed gives the same 200000 rounds each run, so a failing round can be run again.
    std::mt19937 random(19);
    const std::vector<Sample> valid = samples();
    int accepted = 0;
    for (int round = 0; round < 200000; ++round) {
        Bytes bytes;
        // Odd rounds are 0 to 89 random bytes; even rounds are valid samples with bytes changed.
        if (round % 2) {
            bytes.resize(random() % 90);
            for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
            // Give the type byte a fair chance of naming a real type.
            if (!bytes.empty() && round % 4 == 1) bytes[0] = static_cast<std::uint8_t>(1 + random() % 71);
        } else {
            bytes = valid[random() % valid.size()].bytes;
            const int changes = 1 + random() % 3;
            // One to three changes, each an XOR with a value from 1 to 255, so each one flips at
            // least one bit of the byte it hits.
            for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        }
        // An exact copy of the message, so that a read past it is seen.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size() + 1]);
        // memcpy is skipped for an empty message, whose data() may be null; the extra byte keeps
        // the block at least one byte long.
        if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
        // Tried in both directions, so a message only one direction takes still meets that one.
        for (Direction direction : {Direction::FromPlayer, Direction::FromServer}) {
            Message message;
            // Refusing is always allowed; only an accepted message must reencode to exactly the
            // bytes given.
            if (!decode(exact.get(), bytes.size(), direction, message)) continue;
            ++accepted;
            ASSERT_EQ(reencode(message), bytes) << "round " << round;
        }
    }
    // Some of the changed messages must still have been messages.
    EXPECT_GT(accepted, 1000);
}

TEST(RoomCodes, ReadAsTyped) {
    struct Case {
        const char* typed;
        bool read;
        const char* code;
    };
    // Small letters read as capitals; a wrong length, 0, O, 1, I, l, a space and the empty text
    // are refused.
    const Case cases[] = {
        {"AB23XYZ", true, "AB23XYZ"},
        {"ab23xyz", true, "AB23XYZ"},
        {"AB23XY", false, ""},
        {"AB23XYZ2", false, ""},
        {"AB23XY0", false, ""},
        {"AB23XYO", false, ""},
        {"AB23XY1", false, ""},
        {"AB23XYI", false, ""},
        {"AB23XYl", false, ""},
        {"AB23 YZ", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        RoomCode got{};
        EXPECT_EQ(readRoomCode(c.typed, got), c.read) << c.typed;
        if (c.read) {
            // Only read codes have a text to compare; after a refusal got is not looked at.
            EXPECT_EQ(roomCodeText(got), c.code) << c.typed;
        }
    }
}

TEST(RoomCodes, EverySymbolEquallyLikely) {
    // 31 symbols, the count the chi-square bound below is taken for.
    EXPECT_EQ(kRoomCodeAlphabet.size(), 31u);
    std::mt19937 random(5);
    std::vector<int> seen(128, 0);
    const int codes = 31000;
    for (int i = 0; i < codes; ++i) {
        for (char symbol : makeRoomCode(random)) {
            ASSERT_TRUE(isRoomCodeSymbol(symbol));
            // Indexed by the character as unsigned, just checked to be a room code symbol, within
            // the 128 slots.
            ++seen[static_cast<unsigned char>(symbol)];
        }
    }
    // Chi-square over 31 symbols, 30 degrees of freedom: 59.7 is its 0.1 %
    // tail, and a symbol favoured by a modulo bias of the draws stands out.
    const double expected = codes * kRoomCodeLength / 31.0;
    // Sums (seen - expected)^2 / expected over the alphabet; 31000 codes of kRoomCodeLength
    // symbols give each symbol 1000 * kRoomCodeLength expected.
    double chiSquare = 0.0;
    for (char symbol : kRoomCodeAlphabet) {
        const double difference = seen[static_cast<unsigned char>(symbol)] - expected;
        chiSquare += difference * difference / expected;
    }
    EXPECT_LT(chiSquare, 59.7);
}

// A shard's codes start with its symbol and read back as that shard; the
// other six symbols still cover the alphabet evenly.
TEST(RoomCodes, AShardsCodesStartWithItsSymbol) {
    // One shard per symbol of the alphabet.
    EXPECT_EQ(kRoomCodeShards, 31u);
    std::mt19937 random(7);
    // The two lowest shards, a middle one and the two highest.
    for (std::size_t shard : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{29}, std::size_t{30}}) {
        std::vector<int> seen(128, 0);
        const int codes = 3100;
        for (int i = 0; i < codes; ++i) {
            const RoomCode code = makeShardRoomCode(random, shard);
            ASSERT_EQ(code[0], kRoomCodeAlphabet[shard]) << shard;
            // The shard must read back from the first symbol alone.
            ASSERT_EQ(roomCodeShard(code), shard);
            for (std::size_t at = 1; at < kRoomCodeLength; ++at) {
                ASSERT_TRUE(isRoomCodeSymbol(code[at]));
                ++seen[static_cast<unsigned char>(code[at])];
            }
        }
        // Only the symbols after the first are counted: 3100 codes times (kRoomCodeLength - 1)
        // over 31 gives 100 * (kRoomCodeLength - 1) per symbol.
        const double expected = codes * (kRoomCodeLength - 1) / 31.0;
        double chiSquare = 0.0;
        for (char symbol : kRoomCodeAlphabet) {
            const double difference = seen[static_cast<unsigned char>(symbol)] - expected;
            chiSquare += difference * difference / expected;
        }
        EXPECT_LT(chiSquare, 59.7) << shard;
    }
}

TEST(RoomCodes, AShardIsTheFirstSymbolsPlace) {
    struct Case {
        const char* code;
        std::size_t shard;
    };
    // The shard is the first symbol's place in the alphabet, '2' at 0, 'A' at 8, 'Z' at 30; a
    // first character outside the alphabet gives kRoomCodeShards, one past the last shard.
    const Case cases[] = {
        {"2ABCDEF", 0}, {"3ZZZZZZ", 1}, {"9234567", 7}, {"A234567", 8}, {"HXXXXXX", 15}, {"ZZZZZZZ", 30},
        {"0ABCDEF", kRoomCodeShards}, {"OABCDEF", kRoomCodeShards}, {"aABCDEF", kRoomCodeShards},
    };
    for (const Case& c : cases) {
        RoomCode code;
        // Exactly kRoomCodeLength characters, with no terminator copied.
        std::copy(c.code, c.code + kRoomCodeLength, code.begin());
        EXPECT_EQ(roomCodeShard(code), c.shard) << c.code;
    }
}

TEST(SideKeys, EachSideHoldsItsOwnKeyboardsKeys) {
    struct Case {
        Side side;
        std::uint8_t input;
        std::vector<int> codes;
    };
    // An empty input holds no keys; away adds the side's own away code after any other.
    const Case cases[] = {
        {Side::Left, 0, {}},
        {Side::Left, input::kRunLeft | input::kJump, {1, 23}},
        {Side::Left, input::kRunRight | input::kComputerSwitch, {4, 36}},
        {Side::Left, input::kAway, {kLeftAwayCode}},
        {Side::Right, input::kRunLeft | input::kRunRight | input::kJump, {82, 83, 84}},
        {Side::Right, input::kComputerSwitch | input::kAway, {27, kRightAwayCode}},
    };
    for (const Case& c : cases) {
        std::vector<int> codes;
        appendHeldCodes(c.side, c.input, codes);
        // int(c.input) so the byte prints as a number, not as a character.
        EXPECT_EQ(codes, c.codes) << "side " << static_cast<int>(c.side) << " input " << int(c.input);
    }
}

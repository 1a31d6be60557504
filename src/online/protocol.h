#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "online/room_code.h"

// The messages between a player and the match server: one WebSocket binary
// message each, byte 0 the type, every number little-endian, ticks uint32.
// Decoding reads bytes only and refuses anything that is not exactly one
// well-formed message (short, long, unknown type, a field out of range):
// the server closes a connection whose message does not decode.
//
// Ticks: the state a match starts from is tick 0; the inputs of tick t take
// the world from tick t - 1 to tick t.
namespace online {

// Raised whenever a message changes shape; a player of another version is
// refused at the door rather than misread.
inline constexpr std::uint16_t kProtocolVersion = 2;

enum class MessageType : std::uint8_t {
    // player -> server
    OpenRoom = 1,    // {u16 version}
    JoinRoom = 2,    // {u16 version, 7 code bytes}
    QuickMatch = 3,  // {u16 version}
    Checksum = 5,    // {u32 tick, u64 checksum}
    Ping = 6,        // {u32 nonce}
    Leave = 7,       // {}
    ComeBack = 8,    // {u16 version, 7 code bytes, u64 token}
    // both ways: a side's inputs, see Inputs
    Inputs = 4,
    // server -> player
    RoomOpened = 65,  // {7 code bytes}
    Waiting = 66,     // {}
    MatchStart = 67,  // see MatchStart
    Resync = 68,      // {u32 tick, u16 length, state bytes}
    Partner = 69,     // {u8 0 gone, 1 back}
    Pong = 70,        // {u32 nonce}
    Refused = 71,     // {u8 reason, u8 length, UTF-8 sentence without NUL}
    ReturnToken = 72, // {u64 token}
    // A quick match paired with a player waiting on another process: join
    // that player's room by its code, on a new link, instead.
    GoToRoom = 73,    // {7 code bytes}
};

// One tick's input of one side, one byte. The side's computer switch is its
// own (9 on the left, 0 on the right), so the byte means the same on both.
namespace input {
inline constexpr std::uint8_t kRunLeft = 1 << 0;
inline constexpr std::uint8_t kRunRight = 1 << 1;
inline constexpr std::uint8_t kJump = 1 << 2;
inline constexpr std::uint8_t kComputerSwitch = 1 << 3;
// Set by the server alone, for a side whose player is gone: the computer plays it.
inline constexpr std::uint8_t kAway = 1 << 4;
inline constexpr std::uint8_t kFromPlayer = kRunLeft | kRunRight | kJump | kComputerSwitch;
inline constexpr std::uint8_t kAny = kFromPlayer | kAway;
}  // namespace input

// At most this many ticks in one Inputs message: a side resends every tick
// not yet acknowledged, and one that falls this far behind its acks holds.
inline constexpr std::size_t kMaxInputsPerMessage = 64;

// Inputs from a player: its own inputs for ticks first .. first + count - 1,
// ack the highest tick of its partner's it has received, current its own
// tick now. From the server: the partner's inputs, ack the highest tick of
// the receiver's own the server holds, current the partner's tick now.
// {u32 ack, u32 first, u8 count, count input bytes, u32 current}
struct Inputs {
    std::uint32_t ack = 0;
    std::uint32_t first = 0;
    std::uint8_t count = 0;
    std::array<std::uint8_t, kMaxInputsPerMessage> bytes{};
    std::uint32_t current = 0;
};

// A player sends the checksum of its state at every tick that is a multiple
// of this, once it holds both sides' inputs up to it; the server's referee
// compares it with its own and answers a difference with a Resync carrying
// the referee's latest state.
inline constexpr std::uint32_t kChecksumEvery = 120;

// The largest encoded world state a message carries.
inline constexpr std::size_t kMaxStateBytes = 16384;
// A player coming back gets at most this many of its side's inputs that
// the server confirmed while it was away.
inline constexpr std::size_t kMaxCatchUpInputs = 1024;

// Bytes that lie inside a decoded message: valid while the message's buffer is.
struct ByteView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

enum class Side : std::uint8_t { Left = 0, Right = 1 };

// The start of a match, or of a player's return to one: the state at
// stateTick, then the player's own side's inputs the server has already
// confirmed for ticks stateTick + 1 .. resumeTick - 1 (the player plays its
// side again from resumeTick).
// {u8 side, u32 stateTick, u32 resumeTick, u16 state length, state bytes,
//  resumeTick - stateTick - 1 input bytes}
struct MatchStart {
    Side side = Side::Left;
    std::uint32_t stateTick = 0;
    std::uint32_t resumeTick = 1;
    ByteView state;
    ByteView ownInputs;
};

struct Resync {
    std::uint32_t tick = 0;
    ByteView state;
};

enum class PartnerNews : std::uint8_t { Gone = 0, Back = 1 };

// The secret a player is given with each MatchStart, which alone takes its
// side back with ComeBack once it is gone: the room's code is no key to it.
using ReturnToken = std::uint64_t;

// Why the server closes a connection or turns a request down.
enum class RefusalReason : std::uint8_t {
    Version = 1,        // another protocol version
    NoSuchRoom = 2,     // no room has that code
    RoomFull = 3,       // both sides are taken
    ServerFull = 4,     // the server holds as many rooms as it may
    TooManyConnections = 5,  // from one address
    MessageTooLong = 6,
    TooManyMessages = 7,  // in one second
    Malformed = 8,      // a message that does not decode
    OutOfTurn = 9,      // a message that makes no sense where the player is
    Idle = 10,          // nothing heard for too long
    Closed = 11,        // the room closed
    Lagging = 12,       // the player cannot take its messages fast enough
    ShuttingDown = 13,
    WrongCodes = 14,    // too many wrong room codes from one address
};
inline constexpr std::uint8_t kLastRefusalReason = 14;
inline constexpr std::size_t kMaxRefusalText = 255;

struct Refused {
    RefusalReason reason = RefusalReason::Malformed;
    ByteView text;  // UTF-8 with no NUL byte, for a person
};

// A decoded message; the fields of its type are the ones set.
struct Message {
    MessageType type = MessageType::Leave;
    std::uint16_t version = 0;  // OpenRoom, JoinRoom, QuickMatch
    RoomCode code{};            // JoinRoom, ComeBack, RoomOpened, GoToRoom
    ReturnToken token = 0;      // ComeBack, ReturnToken
    Inputs inputs;              // Inputs
    std::uint32_t tick = 0;     // Checksum
    std::uint64_t checksum = 0; // Checksum
    std::uint32_t nonce = 0;    // Ping, Pong
    MatchStart start;           // MatchStart
    Resync resync;              // Resync
    PartnerNews partner = PartnerNews::Gone;  // Partner
    Refused refused;            // Refused
};

enum class Direction { FromPlayer, FromServer };

// True when bytes hold exactly one well-formed message that may travel in
// that direction; `message` then describes it (its views point into bytes).
bool decode(const std::uint8_t* bytes, std::size_t size, Direction direction, Message& message);

// Each encoder replaces `out`'s contents with one message, reusing its storage.
void encodeOpenRoom(std::vector<std::uint8_t>& out);
void encodeJoinRoom(const RoomCode& code, std::vector<std::uint8_t>& out);
void encodeQuickMatch(std::vector<std::uint8_t>& out);
void encodeComeBack(const RoomCode& code, ReturnToken token, std::vector<std::uint8_t>& out);
void encodeInputs(const Inputs& inputs, std::vector<std::uint8_t>& out);
void encodeChecksum(std::uint32_t tick, std::uint64_t checksum, std::vector<std::uint8_t>& out);
void encodePing(std::uint32_t nonce, std::vector<std::uint8_t>& out);
void encodeLeave(std::vector<std::uint8_t>& out);
void encodeRoomOpened(const RoomCode& code, std::vector<std::uint8_t>& out);
void encodeWaiting(std::vector<std::uint8_t>& out);
void encodeMatchStart(const MatchStart& start, std::vector<std::uint8_t>& out);
void encodeResync(const Resync& resync, std::vector<std::uint8_t>& out);
void encodePartner(PartnerNews news, std::vector<std::uint8_t>& out);
void encodePong(std::uint32_t nonce, std::vector<std::uint8_t>& out);
void encodeReturnToken(ReturnToken token, std::vector<std::uint8_t>& out);
void encodeGoToRoom(const RoomCode& code, std::vector<std::uint8_t>& out);
// The text is cut to kMaxRefusalText bytes.
void encodeRefused(RefusalReason reason, const char* text, std::vector<std::uint8_t>& out);

// The longest message a player may send: an Inputs with every tick it may hold.
inline constexpr std::size_t kMaxPlayerMessageBytes = 1 + 4 + 4 + 1 + kMaxInputsPerMessage + 4;

}  // namespace online

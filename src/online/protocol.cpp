/*
 * Encodes and decodes the messages between a player and the server: one type byte, then
 * little-endian fields, written by Writer into a cleared vector and read by Reader from the
 * received bytes. decode picks the field layout by direction, because one type byte, such as
 * Inputs, is read with different rules each way. It accepts a message only if every field fits,
 * its values are in range and no byte is left over. The ByteViews in a decoded message point into
 * the bytes passed to decode, so they last only as long as those bytes.
 */
#include "online/protocol.h"

#include <algorithm>
#include <cstring>

namespace online {
namespace {

// Reads little-endian fields from the front of a message; once a read runs
// past the end, every later read fails too, so a decoder checks once.
class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : at(bytes), left(size) {}

    std::uint64_t number(int width) {
        // A failed read yields 0; callers rely on the final exactlyUsed check rather than testing
        // each value.
        if (!take(width)) return 0;
        std::uint64_t value = 0;
        // take has already moved at past the field, so at[i - width] walks it back from its last,
        // most significant byte: the bytes 0x34 0x12 with width 2 give 0x1234.
        for (int i = width - 1; i >= 0; --i) value = value << 8 | at[i - width];
        return value;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(number(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(number(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
    std::uint64_t u64() { return number(8); }
    ByteView bytes(std::size_t count) {
        // The start is kept before take moves at; on failure the view is empty, which callers
        // detect by its data pointer.
        const std::uint8_t* start = at;
        return take(count) ? ByteView{start, count} : ByteView{};
    }
    // True when every read fitted and nothing is left over.
    bool exactlyUsed() const { return !overrun && left == 0; }

private:
    bool take(std::size_t count) {
        // Once set, overrun stays set, so one short read fails every later read even where bytes
        // would remain.
        if (overrun || count > left) {
            overrun = true;
            return false;
        }
        at += count;
        left -= count;
        return true;
    }
    const std::uint8_t* at;
    std::size_t left;
    bool overrun = false;
};

class Writer {
public:
    Writer(std::vector<std::uint8_t>& out, MessageType type) : out(out) {
        // Clearing makes a reused vector hold only the new message, with the type byte first.
        out.clear();
        out.push_back(static_cast<std::uint8_t>(type));
    }
    Writer& number(std::uint64_t value, int width) {
        // Low byte first, cut to width bytes: u16(0x1234) pushes 0x34 then 0x12.
        for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Writer& u8(std::uint8_t value) { return number(value, 1); }
    Writer& u16(std::uint16_t value) { return number(value, 2); }
    Writer& u32(std::uint32_t value) { return number(value, 4); }
    Writer& u64(std::uint64_t value) { return number(value, 8); }
    Writer& bytes(const void* data, std::size_t size) {
        const auto* first = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), first, first + size);
        return *this;
    }

private:
    std::vector<std::uint8_t>& out;
};

bool inputsFit(const std::uint8_t* bytes, std::size_t count, std::uint8_t allowed) {
    for (std::size_t i = 0; i < count; ++i) {
        // Any bit outside the allowed mask rejects the whole list; an empty list passes.
        if (bytes[i] & ~allowed) return false;
    }
    return true;
}

bool readCode(Reader& reader, RoomCode& code) {
    const ByteView symbols = reader.bytes(kRoomCodeLength);
    if (!symbols.data) return false;
    for (std::size_t i = 0; i < kRoomCodeLength; ++i) {
        // code is written as it is checked, so on a false return it may hold part of a code.
        code[i] = static_cast<char>(symbols.data[i]);
        if (!isRoomCodeSymbol(code[i])) return false;
    }
    return true;
}

// Inputs travel both ways; only the server may mark a side away.
bool readInputs(Reader& reader, Direction direction, Inputs& inputs) {
    inputs.ack = reader.u32();
    inputs.first = reader.u32();
    inputs.count = reader.u8();
    // Checked before the bytes are taken, so the count copied below never exceeds
    // kMaxInputsPerMessage.
    if (inputs.count > kMaxInputsPerMessage) return false;
    const ByteView bytes = reader.bytes(inputs.count);
    inputs.current = reader.u32();
    // The inputs are the message's last field, so the whole message is checked here, before its
    // bytes are copied.
    if (!reader.exactlyUsed()) return false;
    const std::uint8_t allowed = direction == Direction::FromPlayer ? input::kFromPlayer : input::kAny;
    if (!inputsFit(bytes.data, bytes.size, allowed)) return false;
    if (inputs.count) std::memcpy(inputs.bytes.data(), bytes.data, inputs.count);
    // Ticks start at 1, and the last one sent is not past the sender's own.
    if (inputs.count && (inputs.first == 0 || std::uint64_t{inputs.first} + inputs.count - 1 > inputs.current)) {
        return false;
    }
    return true;
}

bool readState(Reader& reader, ByteView& state) {
    const std::uint16_t length = reader.u16();
    // A state of zero bytes or of more than kMaxStateBytes is refused; the view points into the
    // message.
    if (length == 0 || length > kMaxStateBytes) return false;
    state = reader.bytes(length);
    return state.data != nullptr;
}

bool readMatchStart(Reader& reader, MatchStart& start) {
    const std::uint8_t side = reader.u8();
    start.stateTick = reader.u32();
    start.resumeTick = reader.u32();
    // side must be 0 or 1, and resumeTick must follow stateTick, which keeps the subtraction below
    // from going negative.
    if (side > 1 || start.resumeTick <= start.stateTick) return false;
    start.side = static_cast<Side>(side);
    // The own inputs cover the ticks strictly between the two: stateTick 100 and resumeTick 104
    // give 3 bytes, for ticks 101 to 103. Their count is never sent; it comes from the two ticks.
    const std::uint64_t catchUp = std::uint64_t{start.resumeTick} - start.stateTick - 1;
    // The bound on catchUp is checked before reading, and the state comes before the own inputs,
    // the order encodeMatchStart writes them in.
    if (catchUp > kMaxCatchUpInputs || !readState(reader, start.state)) return false;
    start.ownInputs = reader.bytes(catchUp);
    return start.ownInputs.data && inputsFit(start.ownInputs.data, catchUp, input::kAny);
}

bool readRefused(Reader& reader, Refused& refused) {
    const std::uint8_t reason = reader.u8();
    if (reason == 0 || reason > kLastRefusalReason) return false;
    refused.reason = static_cast<RefusalReason>(reason);
    // A short message leaves text empty and this returns true; decode's exactlyUsed check then
    // rejects it.
    refused.text = reader.bytes(reader.u8());
    // A sentence for a person holds no NUL byte: it may be shown as a C string.
    return refused.text.size == 0 || std::memchr(refused.text.data, 0, refused.text.size) == nullptr;
}

bool readFromPlayer(Reader& reader, Message& message) {
    switch (message.type) {
        case MessageType::OpenRoom:
        case MessageType::QuickMatch:
            // The version is read but not compared with kProtocolVersion here.
            message.version = reader.u16();
            return true;
        case MessageType::JoinRoom:
            message.version = reader.u16();
            return readCode(reader, message.code);
        case MessageType::ComeBack:
            message.version = reader.u16();
            if (!readCode(reader, message.code)) return false;
            message.token = reader.u64();
            return true;
        case MessageType::Inputs:
            return readInputs(reader, Direction::FromPlayer, message.inputs);
        case MessageType::Checksum:
            message.tick = reader.u32();
            message.checksum = reader.u64();
            return true;
        case MessageType::Ping:
            message.nonce = reader.u32();
            return true;
        case MessageType::Leave:
            return true;
        // Unknown types, and those only the server sends, are refused.
        default:
            return false;
    }
}

bool readFromServer(Reader& reader, Message& message) {
    switch (message.type) {
        case MessageType::RoomOpened:
        case MessageType::GoToRoom:
            return readCode(reader, message.code);
        case MessageType::Waiting:
            return true;
        case MessageType::Inputs:
            return readInputs(reader, Direction::FromServer, message.inputs);
        case MessageType::MatchStart:
            return readMatchStart(reader, message.start);
        case MessageType::Resync:
            message.resync.tick = reader.u32();
            return readState(reader, message.resync.state);
        case MessageType::Partner: {
            const std::uint8_t news = reader.u8();
            message.partner = static_cast<PartnerNews>(news);
            return news <= 1;
        }
        case MessageType::Pong:
            message.nonce = reader.u32();
            return true;
        case MessageType::Refused:
            return readRefused(reader, message.refused);
        case MessageType::ReturnToken:
            message.token = reader.u64();
            return true;
        // Types only a player sends are refused when they come from the server.
        default:
            return false;
    }
}

}  // namespace

bool decode(const std::uint8_t* bytes, std::size_t size, Direction direction, Message& message) {
    // An empty message has no type byte; the Reader starts just after it.
    if (size == 0) return false;
    Reader reader(bytes + 1, size - 1);
    message.type = static_cast<MessageType>(bytes[0]);
    const bool read = direction == Direction::FromPlayer ? readFromPlayer(reader, message)
                                                         : readFromServer(reader, message);
    // exactlyUsed rejects trailing bytes and any overrun, including short reads such as Checksum's
    // fields that their reader does not check.
    return read && reader.exactlyUsed();
}

void encodeOpenRoom(std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::OpenRoom).u16(kProtocolVersion);
}

void encodeJoinRoom(const RoomCode& code, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::JoinRoom).u16(kProtocolVersion).bytes(code.data(), code.size());
}

void encodeQuickMatch(std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::QuickMatch).u16(kProtocolVersion);
}

void encodeComeBack(const RoomCode& code, ReturnToken token, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::ComeBack).u16(kProtocolVersion).bytes(code.data(), code.size()).u64(token);
}

// Fields go in the order readInputs reads them; count must be no more than kMaxInputsPerMessage
// for the message to decode.
void encodeInputs(const Inputs& inputs, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::Inputs)
        .u32(inputs.ack)
        .u32(inputs.first)
        .u8(inputs.count)
        .bytes(inputs.bytes.data(), inputs.count)
        .u32(inputs.current);
}

void encodeChecksum(std::uint32_t tick, std::uint64_t checksum, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::Checksum).u32(tick).u64(checksum);
}

void encodePing(std::uint32_t nonce, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::Ping).u32(nonce);
}

// A Leave message is the type byte alone.
void encodeLeave(std::vector<std::uint8_t>& out) { Writer(out, MessageType::Leave); }

void encodeRoomOpened(const RoomCode& code, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::RoomOpened).bytes(code.data(), code.size());
}

void encodeWaiting(std::vector<std::uint8_t>& out) { Writer(out, MessageType::Waiting); }

void encodeMatchStart(const MatchStart& start, std::vector<std::uint8_t>& out) {
    // ownInputs goes without a length: the reader takes resumeTick minus stateTick minus 1 bytes,
    // so its size must equal that for the message to decode.
    Writer(out, MessageType::MatchStart)
        .u8(static_cast<std::uint8_t>(start.side))
        .u32(start.stateTick)
        .u32(start.resumeTick)
        .u16(static_cast<std::uint16_t>(start.state.size))
        .bytes(start.state.data, start.state.size)
        .bytes(start.ownInputs.data, start.ownInputs.size);
}

void encodeResync(const Resync& resync, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::Resync)
        .u32(resync.tick)
        .u16(static_cast<std::uint16_t>(resync.state.size))
        .bytes(resync.state.data, resync.state.size);
}

void encodePartner(PartnerNews news, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::Partner).u8(static_cast<std::uint8_t>(news));
}

void encodePong(std::uint32_t nonce, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::Pong).u32(nonce);
}

void encodeReturnToken(ReturnToken token, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::ReturnToken).u64(token);
}

void encodeGoToRoom(const RoomCode& code, std::vector<std::uint8_t>& out) {
    Writer(out, MessageType::GoToRoom).bytes(code.data(), code.size());
}

void encodeRefused(RefusalReason reason, const char* text, std::vector<std::uint8_t>& out) {
    // text must end in a NUL; if it is longer than kMaxRefusalText it is cut to that many bytes,
    // and its length travels in one byte.
    const std::size_t length = std::min(std::strlen(text), kMaxRefusalText);
    Writer(out, MessageType::Refused)
        .u8(static_cast<std::uint8_t>(reason))
        .u8(static_cast<std::uint8_t>(length))
        .bytes(text, length);
}

}  // namespace online

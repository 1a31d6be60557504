/*
 * Plays a scripted client of the online protocol over a ClientLink. Each request method encodes
 * one message into the shared `bytes` buffer and sends it. step() first passes every received
 * message to handle(), then plays at most one tick of its own. Both input logs are indexed from
 * logStart, so tick t sits at index t - 1 - logStart. Each Inputs message ends in playConfirmed(),
 * which replays the ticks both sides have confirmed and sends checksums.
 */
#include "scripted_player.h"

#include <algorithm>

#include "world/snapshot.h"

using online::MessageType;

ScriptedPlayer::ScriptedPlayer(LinkLoop& loop, std::uint16_t port, std::uint32_t seed)
    : link(loop), random(seed) {
    link.connect("127.0.0.1", port);
}

void ScriptedPlayer::openRoom() {
    online::encodeOpenRoom(bytes);
    link.send(bytes);
}

void ScriptedPlayer::join(const online::RoomCode& roomCode) {
    online::encodeJoinRoom(roomCode, bytes);
    link.send(bytes);
}

void ScriptedPlayer::comeBack(const online::RoomCode& roomCode, online::ReturnToken returnToken) {
    online::encodeComeBack(roomCode, returnToken, bytes);
    link.send(bytes);
}

void ScriptedPlayer::quickMatch() {
    online::encodeQuickMatch(bytes);
    link.send(bytes);
}

bool ScriptedPlayer::step(std::uint32_t lastTick) {
    while (link.receive(received)) {
        online::Message message;
        if (online::decode(received.data(), received.size(), online::Direction::FromServer, message)) {
            handle(message);
        } else {
            refused = true;  // the server sent something that is not a message: fail loudly
            refusal = online::RefusalReason::Malformed;
        }
    }
    // Plays nothing before a match starts, after a refusal, or once its own tick reaches lastTick.
    if (!started || refused || ownTick() >= lastTick) return false;
    // Its own log may lead the partner's confirmed ticks by at most kWindow ticks; past that it
    // waits for the partner's inputs.
    if (ownTick() >= partnerTick() + online::RollbackSession::kWindow) return false;
    // Keys held for a few ticks at a time, as a person's are.
    if (random() % 8 == 0) holding = static_cast<std::uint8_t>(random() & online::input::kFromPlayer);
    mine.push_back(holding);
    // Sends on even ticks, and also on lastTick so the final inputs reach the server.
    if (ownTick() % 2 == 0 || ownTick() == lastTick) sendInputs();
    return true;
}

void ScriptedPlayer::sendInputs() {
    online::Inputs inputs;
    inputs.ack = partnerTick();
    // Resends everything after the last acknowledged tick, capped per message. For example, acked
    // 10 and ownTick 14 give first 11 and count 4.
    inputs.first = acked + 1;
    const std::uint32_t unsent = ownTick() - acked;
    inputs.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(unsent, online::kMaxInputsPerMessage));
    for (std::uint8_t i = 0; i < inputs.count; ++i) inputs.bytes[i] = mine[inputs.first + i - 1 - logStart];
    inputs.current = ownTick();
    // With nothing unsent the message still carries ack and current, and first is zeroed.
    if (inputs.count == 0) inputs.first = 0;
    online::encodeInputs(inputs, bytes);
    link.send(bytes);
}

void ScriptedPlayer::handle(const online::Message& message) {
    switch (message.type) {
        case MessageType::RoomOpened:
            code = message.code;
            break;
        case MessageType::ReturnToken:
            token = message.token;
            break;
        case MessageType::MatchStart: {
            const online::MatchStart& start = message.start;
            started = true;
            side = start.side;
            game.reset();
            // A state that is not an InputChainWorld's is decoded as a game snapshot. If that also
            // fails, game stays empty and only world.tick moves.
            if (!world.decode(start.state.data, start.state.size)) {
                // The referee plays the game: its state is the game's.
                const char* problem = nullptr;
                if (auto state = decodeSnapshot(start.state.data, start.state.size, problem)) {
                    game.emplace(state->ball.radius);
                    game->game = *state;
                }
                world.tick = start.stateTick;
            }
            logStart = start.stateTick;
            // Its own inputs since stateTick come back from the server, and the partner's log
            // restarts empty from the same tick.
            mine.assign(start.ownInputs.data, start.ownInputs.data + start.ownInputs.size);
            theirs.clear();
            // Setting acked to resumeTick - 1 makes the next sendInputs start at resumeTick.
            acked = start.resumeTick - 1;
            break;
        }
        case MessageType::Inputs: {
            const online::Inputs& in = message.inputs;
            // Taking the max keeps a stale ack from lowering acked.
            acked = std::max(acked, in.ack);
            for (std::uint8_t i = 0; i < in.count; ++i) {
                const std::uint32_t tick = in.first + i;
                // Only the very next tick is appended, so repeats and gaps are dropped and theirs
                // stays contiguous.
                if (tick == partnerTick() + 1) theirs.push_back(in.bytes[i]);
            }
            // Clears partnerGone only when the last input carried lacks kAway; this line never
            // sets it.
            partnerGone = partnerGone && !(in.count && !(in.bytes[in.count - 1] & online::input::kAway));
            playConfirmed();
            break;
        }
        case MessageType::Partner:
            if (message.partner == online::PartnerNews::Gone) {
                partnerGone = true;
            } else {
                ++partnerBacks;
                partnerGone = false;
            }
            break;
        case MessageType::Resync:
            ++resyncs;
            break;
        case MessageType::Refused:
            refused = true;
            refusal = message.refused.reason;
            break;
        default:
            break;
    }
}

// Plays each tick both sides have confirmed, and sends the checksum at every
// checksum tick, as a game would.
void ScriptedPlayer::playConfirmed() {
    // For example, acked 20 and partnerTick 17 play through tick 17.
    const std::uint32_t both = std::min(acked, partnerTick());
    while (world.tick < both) {
        const std::uint32_t tick = world.tick + 1;
        const std::uint8_t own = mine[tick - 1 - logStart];
        const std::uint8_t partner = theirs[tick - 1 - logStart];
        const std::uint8_t left = side == online::Side::Left ? own : partner;
        const std::uint8_t right = side == online::Side::Left ? partner : own;
        world.play(left, right);
        if (game) game->play(left, right);
        if (tick % online::kChecksumEvery == 0) {
            // Sends the game's checksum when the referee plays the game, otherwise the world's.
            online::encodeChecksum(tick, game ? game->checksum() : world.checksum(), bytes);
            link.send(bytes);
        }
    }
}

#pragma once

#include <functional>
#include <optional>
#include <string>

#include "online/room_code.h"

// The quick match's waiting rooms as every process sees them: a room of this
// process offered to the others, and rooms of theirs taken from it. Nothing
// here waits: each answer comes later, on the server's own thread, and the
// hall never touches a socket.
class SharedWaiting {
public:
    // A room taken from another process: its code, and the entry that puts
    // it back (giveBack) when the player it was taken for is gone.
    struct Taken {
        online::RoomCode code{};
        std::string entry;
    };
    // Each answer comes with the server's time when it came.
    using TakeAnswer = std::function<void(std::optional<Taken>, double now)>;
    using ClaimAnswer = std::function<void(bool, double now)>;

    virtual ~SharedWaiting() = default;

    // This process's room waits for a second player, who may ask anywhere.
    virtual void offer(const online::RoomCode& code) = 0;
    // It waits no more: its player left, or it was paired.
    virtual void withdraw(const online::RoomCode& code) = 0;
    // A room waiting on another live process, taken so that no other asker
    // gets it; none when there is none (or the list cannot be reached).
    virtual void take(TakeAnswer answer) = 0;
    // This process's own offered room, taken back to pair it here: false
    // when another process took it first (its second player is on the way).
    virtual void claim(const online::RoomCode& code, ClaimAnswer answer) = 0;
    // A room taken for a player who went away before being sent to it.
    virtual void giveBack(const std::string& entry) = 0;
};

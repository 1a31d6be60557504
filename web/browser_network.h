#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "loop/match_network.h"

// The page's way to the match server: page.js owns the WebSocket and tells
// this what happened to it (opened, a message, closed); the messages the
// match writes wait here until page.js takes them and sends them. Nothing
// here waits or touches a socket.
class BrowserNetwork : public MatchNetwork {
public:
    // From page.js.
    void opened() {
        if (current == State::Connecting) current = State::Open;
    }
    void closed(std::string why) {
        if (current == State::Closed) return;
        current = State::Closed;
        reason = std::move(why);
    }
    void arrived(const std::uint8_t* bytes, std::size_t size) { inbox.emplace_back(bytes, bytes + size); }
    // The next message to send, in place of `message`; false when none waits.
    bool takeToSend(std::vector<std::uint8_t>& message) {
        if (outbox.empty()) return false;
        message.swap(outbox.front());
        outbox.pop_front();
        return true;
    }
    // True once the match has said goodbye: page.js closes the socket after
    // sending what waits.
    bool closing() const { return leaving; }
    // True once after the match asked for a new link (page.js opens a new
    // socket, and forgets the old one).
    bool takeReconnect() {
        const bool wanted = newLinkWanted;
        newLinkWanted = false;
        return wanted;
    }

    // MatchNetwork: page.js moves the bytes between animation frames.
    void poll() override {}
    State state() const override { return current; }
    std::string closeReason() const override { return reason; }
    void send(const std::vector<std::uint8_t>& message) override {
        if (current != State::Closed) outbox.push_back(message);
    }
    bool receive(std::vector<std::uint8_t>& message) override {
        if (inbox.empty()) return false;
        message.swap(inbox.front());
        inbox.pop_front();
        return true;
    }
    // page.js opens the new socket at the match's own path (volley_online_path).
    void reconnect(const std::string& /*path*/) override {
        current = State::Connecting;
        reason.clear();
        inbox.clear();
        outbox.clear();
        newLinkWanted = true;
    }
    void closeWithin(double /*seconds*/) override { leaving = true; }

private:
    State current = State::Connecting;
    std::string reason;
    std::deque<std::vector<std::uint8_t>> inbox, outbox;
    bool leaving = false;
    bool newLinkWanted = false;
};

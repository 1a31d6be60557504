// The game's network for online play (loop/match_network.h): the WebSocket of
// the client link and, when hosting, the match server, both polled from the
// game's loop.
#include "desktop/desktop_network.h"

#include <chrono>
#include <thread>

#include "net/client_link.h"
#include "server/game_world.h"
#include "server/server.h"

namespace {

// The longest pause between two looks at the sockets while the last
// messages go out.
constexpr double kClosingPause = 0.002;

class LinkNetwork : public MatchNetwork {
public:
    // With a server to poll beside the link, or none.
    explicit LinkNetwork(std::unique_ptr<Server> hosted = nullptr) : hosted(std::move(hosted)) {}

    void connect(const LinkTarget& server) {
        target = server;
        link->connect(target);
    }
    void reconnect(const std::string& path) override {
        target.path = path;
        link = std::make_unique<ClientLink>(loop);
        link->connect(target);
    }

    void poll() override {
        if (hosted) hosted->pollOnce();
        loop.poll();
    }
    State state() const override {
        switch (link->state()) {
            case ClientLink::State::Connecting:
                return State::Connecting;
            case ClientLink::State::Open:
                return State::Open;
            case ClientLink::State::Closed:
                break;
        }
        return State::Closed;
    }
    std::string closeReason() const override { return link->closeReason(); }
    void send(const std::vector<std::uint8_t>& message) override { link->send(message); }
    bool receive(std::vector<std::uint8_t>& message) override { return link->receive(message); }

    void closeWithin(double seconds) override {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(seconds));
        link->close();
        pollUntil(end, [this] { return link->state() == ClientLink::State::Closed; });
        // The partner of a hosted match is told the server closes with the game.
        if (!hosted) return;
        hosted->stop();
        pollUntil(end, [] { return false; });
    }

private:
    template <typename Done>
    void pollUntil(std::chrono::steady_clock::time_point end, Done done) {
        while (!done() && std::chrono::steady_clock::now() < end) {
            poll();
            std::this_thread::sleep_for(std::chrono::duration<double>(kClosingPause));
        }
    }

    // The server goes last: the link's socket closes before the port does.
    std::unique_ptr<Server> hosted;
    LinkLoop loop;
    std::unique_ptr<ClientLink> link = std::make_unique<ClientLink>(loop);
    LinkTarget target;
};

}  // namespace

std::unique_ptr<MatchNetwork> hostMatchServer(const std::string& address, std::uint16_t port, double ballRadius,
                                              std::uint16_t& listening, std::string& problem) {
    ServerOptions options;
    options.listen = address;
    options.port = port;
    auto server = std::make_unique<Server>(options, [ballRadius] { return std::make_unique<GameWorld>(ballRadius); });
    if (!server->start(problem)) return nullptr;
    listening = server->port();
    auto network = std::make_unique<LinkNetwork>(std::move(server));
    const bool everyAddress = address == "0.0.0.0" || address == "::";
    const std::string connectTo = everyAddress ? "127.0.0.1" : address;
    network->connect(LinkTarget{{connectTo}, listening, connectTo, nullptr});
    return network;
}

std::unique_ptr<MatchNetwork> joinMatchServer(const ServerAddress& server, const std::string& caFile,
                                              const std::string& path, std::string& problem) {
    LinkTarget target{{}, server.port, server.host, nullptr, path};
    if (server.secure && !(target.trust = LinkTrust::load(caFile, problem))) return nullptr;
    // A name is looked up once, before the game's loop starts: the one wait
    // of online play, and the link itself takes addresses only, each tried
    // in turn.
    if (!lookUpServer(server.host, server.port, target.addresses, problem)) return nullptr;
    auto network = std::make_unique<LinkNetwork>();
    network->connect(target);
    return network;
}

bool canLoadTrust(const std::string& caFile, std::string& problem) {
    return LinkTrust::load(caFile, problem) != nullptr;
}

#include "server/server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "server/address_key.h"
#include "server/forwarded_for.h"
#include "server/metrics.h"
#include "server/redis_waiting.h"
#include "server/static_files.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Sockets bound to the io_context's own executor type rather than a
// polymorphic one: every handler of every message goes through it.
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;
using Acceptor = net::basic_socket_acceptor<tcp, Executor>;
// HTTP requests with a timeout.
using HttpStream = beast::basic_stream<tcp, Executor>;

// The bytes a player sends, counted as they are read: a few seconds' worth
// may come at once, and the allowance fills again at its rate. Once it is
// spent, `spent` is called (once) and reading waits: a flood of frames that
// carry no message costs the server no more than the allowance.
class ByteAllowance {
public:
    void allow(double perSecond, double atOnce, std::function<void()> whenSpent) {
        rate = perSecond;
        most = atOnce;
        left = atOnce;
        spent = std::move(whenSpent);
        since = std::chrono::steady_clock::now();
    }

private:
    friend class beast::rate_policy_access;
    std::size_t available_read_bytes() {
        refill();
        return left < 1.0 ? 0 : static_cast<std::size_t>(left);
    }
    std::size_t available_write_bytes() const { return std::numeric_limits<std::size_t>::max(); }
    void transfer_read_bytes(std::size_t bytes) {
        refill();
        left -= static_cast<double>(bytes);
        if (left < 1.0 && spent) {
            auto tell = std::move(spent);
            spent = nullptr;
            tell();
        }
    }
    void transfer_write_bytes(std::size_t) {}
    void on_timer() {}
    void refill() {
        const auto now = std::chrono::steady_clock::now();
        left = std::min(most, left + std::chrono::duration<double>(now - since).count() * rate);
        since = now;
    }

    double rate = std::numeric_limits<double>::infinity();
    double most = std::numeric_limits<double>::infinity();
    double left = std::numeric_limits<double>::infinity();
    std::chrono::steady_clock::time_point since;
    std::function<void()> spent;
};
// A player's WebSocket: no timeout of the stream's own (the hall decides
// when a player has been silent too long, the sweep when a write has taken
// too long), its bytes metered.
using PlayerStream = beast::basic_stream<tcp, Executor, ByteAllowance>;

// A request is its first line and headers: nothing the page asks for has a body.
constexpr std::uint32_t kLongestRequestHeader = 8192;
constexpr auto kHttpQuiet = std::chrono::seconds(30);
constexpr auto kSweepEvery = std::chrono::milliseconds(100);
// Seconds behind its time after which a sweep is let go (sweepLater).
constexpr double kLateSweep = 0.5;
constexpr auto kHandshakeTime = std::chrono::seconds(5);
// A stopping server lets its last writes and closes go on for this long.
constexpr auto kLastWrites = std::chrono::seconds(1);
// Messages' time in the server, counted by the microsecond up to this.
constexpr std::size_t kDwellSlots = 100000;
// Out of open files, accepting waits this long before it tries again.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
// Handlers one pollOnce runs at most: a game that hosts the server polls it
// every tick, and a flood of connections must not hold its tick up. A match
// needs a few hundred a second; at 120 polls a second this is thousands.
constexpr std::size_t kHandlersPerPoll = 64;
// The answer to a connection refused as it is accepted, before any read.
constexpr char kRefusedAtAccept[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 39\r\n"
    "Connection: close\r\n\r\ntoo many connections from your address\n";

// By number alone: comparing categories calls into them, and a sanitized
// build checks such a call with a pipe, which it cannot open just now.
bool outOfFiles(const beast::error_code& error) {
    const int number = error.value();
    return number == EMFILE || number == ENFILE || number == ENOBUFS || number == ENOMEM;
}

}  // namespace

// A connection's place in the count of connections from its address, from
// its accept to its socket's end.
class AddressSlot {
public:
    AddressSlot(Server::Impl& server, std::string key);
    AddressSlot(AddressSlot&& other) noexcept : server(other.server), key(std::move(other.key)) { other.server = nullptr; }
    AddressSlot(const AddressSlot&) = delete;
    AddressSlot& operator=(const AddressSlot&) = delete;
    AddressSlot& operator=(AddressSlot&&) = delete;
    ~AddressSlot();
    const std::string& address() const { return key; }

private:
    Server::Impl* server;
    std::string key;
};

// One WebSocket player: reads its messages one at a time into the hall, and
// writes the hall's to it in order, one write at a time.
class PlayerConnection : public std::enable_shared_from_this<PlayerConnection> {
public:
    PlayerConnection(Server::Impl& server, ConnectionId id, Socket&& socket, AddressSlot slot)
        : server(server), id(id), slot(std::move(slot)), ws(std::move(socket)) {}

    void accept(http::request<http::empty_body> request);
    void queue(const std::vector<std::uint8_t>& message, double causedAt);
    void closeWhenWritten();
    void end();
    // A write, or the last words and close of a refused player, has waited
    // past the limit: its socket is let go at once.
    bool overdue(double now) const;
    void giveUp();

private:
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        double causedAt = 0.0;
    };
    void read();
    void write();
    void written(beast::error_code error);
    void finish(beast::error_code error);

    void startClosing();

    Server::Impl& server;
    ConnectionId id;
    AddressSlot slot;
    websocket::stream<PlayerStream> ws;
    beast::flat_buffer incoming;
    std::deque<Outgoing> outgoing;
    std::vector<Outgoing> spare;  // written messages' storage, used again
    bool open = false;  // the handshake is done: messages may be written
    bool writing = false;
    bool closing = false;
    bool ended = false;
    double writingSince = 0.0;
    double closingSince = 0.0;
};

// A plain HTTP client: files from the page's folder, or the metrics, until
// it asks to become a WebSocket.
class PageConnection : public std::enable_shared_from_this<PageConnection> {
public:
    PageConnection(Server::Impl& server, Socket&& socket, AddressSlot slot, std::string peer)
        : server(server), slot(std::move(slot)), peer(std::move(peer)), stream(std::move(socket)) {}
    void read();

private:
    void answer();
    void becomePlayer(http::request<http::empty_body>&& request);
    bool asksForMetrics(const http::request<http::empty_body>& request) const;
    void answerMetrics(const http::request<http::empty_body>& request);
    void answerStatus(http::status status);
    template <typename Response>
    void sendResponse(std::shared_ptr<Response> response);

    Server::Impl& server;
    AddressSlot slot;
    std::string peer;  // the TCP peer's address
    HttpStream stream;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::empty_body>> parser;
};

struct Server::Impl : Outbox {
    Impl(const ServerOptions& options, MatchWorldMaker makeWorld)
        : options(options),
          hall(options.limits, counters, *this, std::move(makeWorld), options.recordFolder, options.shard),
          acceptor(context),
          acceptRetry(context),
          sweeper(context),
          started(std::chrono::steady_clock::now()),
          dwell(kDwellSlots + 1) {}

    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    void send(ConnectionId to, const std::vector<std::uint8_t>& message) override {
        const auto found = players.find(to);
        if (found != players.end()) found->second->queue(message, handlingSince);
    }
    void close(ConnectionId connection) override {
        const auto found = players.find(connection);
        if (found != players.end()) found->second->closeWhenWritten();
    }

    void accept() {
        acceptor.async_accept([this](beast::error_code error, Socket socket) {
            if (!acceptor.is_open()) return;
            if (error && outOfFiles(error)) return pauseAccepting();
            if (!error) welcome(std::move(socket));
            accept();
        });
    }

    // Out of open files (or of the kernel's memory for sockets): trying again
    // at once would spin. The players already in keep playing meanwhile.
    void pauseAccepting() {
        if (!acceptPaused) {
            acceptPaused = true;
            ++counters.acceptPauses;
            std::fprintf(stderr, "volley-server: out of open files: new connections wait until some close\n");
        }
        acceptRetry.expires_after(kAcceptRetry);
        acceptRetry.async_wait([this](beast::error_code error) {
            if (!error && !stopped) accept();
        });
    }

    void welcome(Socket socket) {
        if (acceptPaused) {
            acceptPaused = false;
            std::fprintf(stderr, "volley-server: accepting new connections again\n");
        }
        beast::error_code error;
        const auto remote = socket.remote_endpoint(error);
        if (error) return;
        std::string peer = remote.address().to_string();
        std::string key = addressKey(peer);
        // Behind a front, every player comes from the front's address: the
        // hall counts them by the address it forwards instead.
        const bool front = options.behindProxy && isLoopback(peer);
        const auto found = openFrom.find(key);
        if (!front && found != openFrom.end() && found->second >= options.limits.connectionsPerAddressInAll()) {
            ++counters.refusedAtAccept;
            return refuseAtAccept(socket);
        }
        socket.set_option(tcp::no_delay(true), error);
        std::make_shared<PageConnection>(*this, std::move(socket), AddressSlot(*this, std::move(key)), std::move(peer))
            ->read();
    }

    // Told why in the one write a new socket takes without waiting, then
    // closed: what it sent so far is read first, or the close would reset
    // the connection before the answer is read.
    static void refuseAtAccept(Socket& socket) {
        beast::error_code ignored;
        socket.non_blocking(true, ignored);
        char discarded[4096];
        socket.read_some(net::buffer(discarded), ignored);
        socket.write_some(net::buffer(kRefusedAtAccept, sizeof kRefusedAtAccept - 1), ignored);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    // A sweep that comes far behind its time means the server itself did not
    // run (a game hosting it stalled): the players' messages of that while
    // still wait to be read, and their silence was the server's own. That
    // sweep is let go; the next one, once they are read, judges.
    void sweepLater() {
        sweeper.expires_after(kSweepEvery);
        const double due = now() + std::chrono::duration<double>(kSweepEvery).count();
        sweeper.async_wait([this, due](beast::error_code error) {
            if (error || stopped) return;
            if (now() - due <= kLateSweep) {
                hall.sweep(now());
                giveUpOverdue(now());
            }
            sweepLater();
        });
    }

    void giveUpOverdue(double now) {
        std::vector<std::shared_ptr<PlayerConnection>> overdue;
        for (const auto& entry : players) {
            if (entry.second->overdue(now)) overdue.push_back(entry.second);
        }
        for (auto& player : overdue) {
            ++counters.writesTimedOut;
            player->giveUp();
        }
    }

    void noteDwell(double causedAt) {
        const double micros = (now() - causedAt) * 1e6;
        ++dwell[std::min<std::size_t>(static_cast<std::size_t>(micros), kDwellSlots)];
        dwellMax = std::max(dwellMax, micros);
        dwellSum += micros;
    }

    std::string metrics() const {
        MetricsInput input;
        input.counters = counters;
        input.hall = hall.gauges();
        input.openConnections = openConnections;
        input.messageTime = dwellHistogram();
        return renderMetrics(input);
    }

    // The dwell counts as Prometheus's buckets, added up as asked: a scrape
    // walks the slots once, and a message costs one addition more.
    Histogram dwellHistogram() const {
        Histogram histogram;
        histogram.bounds = kMessageTimeBounds;
        std::uint64_t seen = 0;
        std::size_t slot = 0;
        for (double bound : kMessageTimeBounds) {
            // Slot n holds times from n to n + 1 microseconds.
            const auto below = std::min<std::size_t>(static_cast<std::size_t>(bound * 1e6 + 0.5), kDwellSlots);
            for (; slot < below; ++slot) seen += dwell[slot];
            histogram.atOrBelow.push_back(seen);
        }
        for (; slot < dwell.size(); ++slot) seen += dwell[slot];
        histogram.count = seen;
        histogram.sum = dwellSum * 1e-6;
        return histogram;
    }

    ServerOptions options;
    Counters counters;
    // Open TCP connections by address key (address_key.h), the page's and
    // the players'; declared before the context, whose handlers hold them.
    std::unordered_map<std::string, std::size_t> openFrom;
    std::size_t openConnections = 0;
    Hall hall;
    net::io_context context{1};
    Acceptor acceptor;
    net::steady_timer acceptRetry;
    bool acceptPaused = false;
    net::steady_timer sweeper;
    net::steady_timer lastWrites{context};
    std::optional<net::signal_set> signals;  // only for a server that is the program
    struct Repeater {
        Repeater(net::io_context& context, net::steady_timer::duration period, std::function<void()> every)
            : timer(context), period(period), every(std::move(every)) {}
        net::steady_timer timer;
        net::steady_timer::duration period;
        std::function<void()> every;
    };
    void arm(Repeater& repeater) {
        repeater.timer.expires_after(repeater.period);
        repeater.timer.async_wait([this, &repeater](beast::error_code error) {
            if (error || stopped) return;
            repeater.every();
            arm(repeater);
        });
    }
    std::vector<std::unique_ptr<Repeater>> repeaters;
    PageFolder page;
    std::chrono::steady_clock::time_point started;
    std::unordered_map<ConnectionId, std::shared_ptr<PlayerConnection>> players;
    ConnectionId lastId = 0;
    bool stopped = false;
    // When the message now being handled was read: what the hall sends while
    // handling it is stamped with this.
    double handlingSince = 0.0;
    std::vector<std::uint64_t> dwell;  // by whole microseconds, the last slot for all above
    double dwellMax = 0.0;
    double dwellSum = 0.0;  // microseconds
    // After the context, whose loop it runs on, and gone before the hall.
    std::unique_ptr<RedisWaiting> redis;
};

AddressSlot::AddressSlot(Server::Impl& server, std::string key) : server(&server), key(std::move(key)) {
    ++server.openFrom[this->key];
    ++server.openConnections;
}

AddressSlot::~AddressSlot() {
    if (!server) return;
    --server->openConnections;
    const auto found = server->openFrom.find(key);
    if (found != server->openFrom.end() && --found->second == 0) server->openFrom.erase(found);
}

// --- PlayerConnection ---

void PlayerConnection::accept(http::request<http::empty_body> request) {
    beast::error_code ignored;
    ws.next_layer().socket().set_option(net::socket_base::send_buffer_size(kPlayerSendBuffer), ignored);
    ws.binary(true);
    ws.read_message_max(kLongestFrameRead);
    // Every frame costs the server work, not only those that end a message:
    // control frames are counted as messages, and every byte against the
    // allowance. The hall is told after the frame's read, outside Beast's.
    std::weak_ptr<PlayerConnection> weak = shared_from_this();
    ws.control_callback([weak](websocket::frame_type, beast::string_view) {
        if (auto self = weak.lock()) {
            net::post(self->ws.get_executor(), [weak] {
                if (auto self = weak.lock()) self->server.hall.controlFrame(self->id, self->server.now());
            });
        }
    });
    const Limits& limits = server.options.limits;
    ws.next_layer().rate_policy().allow(limits.bytesPerSecond(), limits.bytesAtOnce(), [weak] {
        if (auto self = weak.lock()) {
            net::post(self->ws.get_executor(), [weak] {
                if (auto self = weak.lock()) self->server.hall.sentTooMuch(self->id);
            });
        }
    });
    // The hall decides when a player has been silent too long; Beast only
    // bounds the opening and closing handshakes.
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kHandshakeTime;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.async_accept(request, [self = shared_from_this()](beast::error_code error) {
        if (error) return self->finish(error);
        self->open = true;
        // A player refused at the door reads why before the close.
        if (self->closing) return self->write();
        self->read();
        self->write();
    });
}

void PlayerConnection::read() {
    ws.async_read(incoming, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) return self->finish(error);
        Server::Impl& server = self->server;
        server.handlingSince = server.now();
        const auto bytes = self->incoming.cdata();
        server.hall.received(self->id, static_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             server.handlingSince);
        self->incoming.consume(self->incoming.size());
        if (!self->closing) self->read();
    });
}

void PlayerConnection::queue(const std::vector<std::uint8_t>& message, double causedAt) {
    if (closing || ended) return;
    if (outgoing.size() >= server.options.limits.queuedMessages) {
        // It does not read what it is sent: nothing more is queued for it.
        ++server.counters.refusals[static_cast<int>(online::RefusalReason::Lagging)];
        end();
        return;
    }
    Outgoing next;
    if (!spare.empty()) {
        next = std::move(spare.back());
        spare.pop_back();
    }
    next.bytes.assign(message.begin(), message.end());
    next.causedAt = causedAt;
    outgoing.push_back(std::move(next));
    if (!writing) write();
}

void PlayerConnection::write() {
    if (!open) return;
    if (outgoing.empty()) {
        if (closing) {
            ws.async_close(websocket::close_code::normal,
                           [self = shared_from_this()](beast::error_code) { self->end(); });
        }
        return;
    }
    writing = true;
    writingSince = server.now();
    ws.async_write(net::buffer(outgoing.front().bytes),
                   [self = shared_from_this()](beast::error_code error, std::size_t) { self->written(error); });
    // The message leaves the server here: a writable socket takes the bytes
    // within the call, and the call's end is only learnt once every handler
    // already waiting has run, which times the whole loop, not the message.
    // (A full socket sends later; the sweep bounds that wait.)
    server.noteDwell(outgoing.front().causedAt);
}

void PlayerConnection::written(beast::error_code error) {
    writing = false;
    if (error) return finish(error);
    spare.push_back(std::move(outgoing.front()));
    outgoing.pop_front();
    write();
}

void PlayerConnection::closeWhenWritten() {
    startClosing();
    if (!writing) write();
}

void PlayerConnection::startClosing() {
    if (closing) return;
    closing = true;
    closingSince = server.now();
}

bool PlayerConnection::overdue(double now) const {
    const double limit = server.options.limits.writeTime;
    return !ended && ((writing && now - writingSince > limit) || (closing && now - closingSince > limit));
}

void PlayerConnection::giveUp() {
    // Reset, not closed in turn: what the kernel holds for it is let go now.
    beast::error_code ignored;
    ws.next_layer().socket().set_option(net::socket_base::linger(true, 0), ignored);
    end();
}

void PlayerConnection::finish(beast::error_code error) {
    if (error == websocket::error::message_too_big) server.hall.tooLong(id);
    end();
}

// The connection is over: the hall forgets it, the socket closes.
void PlayerConnection::end() {
    if (ended) return;
    ended = true;
    startClosing();
    beast::error_code ignored;
    ws.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
    ws.next_layer().close();
    server.hall.closed(id, server.now());
    server.players.erase(id);  // may be the last owner: nothing after this
}

// --- PageConnection ---

void PageConnection::read() {
    parser.emplace();
    parser->header_limit(kLongestRequestHeader);
    parser->body_limit(0);
    stream.expires_after(kHttpQuiet);
    http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error == http::error::end_of_stream || error == beast::error::timeout) {
            beast::error_code ignored;
            self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        if (error) {
            ++self->server.counters.badHttp;
            if (error != net::error::operation_aborted && error != net::error::connection_reset &&
                self->stream.socket().is_open()) {
                self->answerStatus(http::status::bad_request);
            }
            return;
        }
        self->answer();
    });
}

void PageConnection::answer() {
    // Left in the parser, where answerStatus reads whether to keep the
    // connection: a released request's Connection field is gone from it.
    http::request<http::empty_body>& request = parser->get();
    if (websocket::is_upgrade(request)) return becomePlayer(parser->release());
    // A scrape is not a file asked for: the counters it reads stay as they were.
    if (asksForMetrics(request)) return answerMetrics(request);
    ++server.counters.httpRequests;
    const PageFile file = server.page.find(std::string_view(request.method_string().data(),
                                                            request.method_string().size()),
                                           std::string_view(request.target().data(), request.target().size()));
    if (file.status != 200) {
        ++server.counters.httpNotFound;
        answerStatus(file.status == 405 ? http::status::method_not_allowed : http::status::not_found);
        return;
    }
    http::file_body::value_type body;
    beast::error_code error;
    body.open(file.path.c_str(), beast::file_mode::scan, error);
    if (error) {
        ++server.counters.httpNotFound;
        answerStatus(http::status::not_found);
        return;
    }
    const bool head = request.method() == http::verb::head;
    const std::uint64_t size = body.size();
    auto response = std::make_shared<http::response<http::file_body>>(
        std::piecewise_construct, std::make_tuple(std::move(body)), std::make_tuple(http::status::ok, request.version()));
    response->set(http::field::content_type, file.type);
    response->set(http::field::cache_control, "no-cache");
    // Cross-origin isolated, the page's clock is not coarsened.
    response->set("Cross-Origin-Opener-Policy", "same-origin");
    response->set("Cross-Origin-Embedder-Policy", "require-corp");
    response->content_length(size);
    response->keep_alive(request.keep_alive());
    if (head) {
        auto headers = std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
        headers->base() = response->base();
        sendResponse(headers);
        return;
    }
    sendResponse(response);
}

// The last X-Forwarded-For line: a front adds its own after the player's.
static std::string_view forwardedFor(const http::request<http::empty_body>& request) {
    std::string_view last;
    const auto lines = request.equal_range("X-Forwarded-For");
    for (auto line = lines.first; line != lines.second; ++line) {
        last = std::string_view(line->value().data(), line->value().size());
    }
    return last;
}

void PageConnection::becomePlayer(http::request<http::empty_body>&& request) {
    Server::Impl& server = this->server;
    const ConnectionId id = ++server.lastId;
    const std::string address = playerAddressKey(peer, forwardedFor(request), server.options.behindProxy);
    auto player = std::make_shared<PlayerConnection>(server, id, stream.release_socket(), std::move(slot));
    server.players.emplace(id, player);
    server.hall.opened(id, address, server.now());
    player->accept(std::move(request));
}

// Behind a front, a request it forwards is the public's: the metrics are
// for whoever scrapes the server's own port.
bool PageConnection::asksForMetrics(const http::request<http::empty_body>& request) const {
    const std::string_view target(request.target().data(), request.target().size());
    if (target != "/metrics" && target.rfind("/metrics?", 0) != 0) return false;
    if (request.method() != http::verb::get) return false;
    const bool forwarded = request.find("X-Forwarded-For") != request.end();
    return !(server.options.behindProxy && isLoopback(peer) && forwarded);
}

void PageConnection::answerMetrics(const http::request<http::empty_body>& request) {
    auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, request.version());
    response->set(http::field::content_type, kMetricsContentType);
    response->set(http::field::cache_control, "no-store");
    response->body() = server.metrics();
    response->keep_alive(request.keep_alive());
    response->prepare_payload();
    sendResponse(response);
}

void PageConnection::answerStatus(http::status status) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::content_type, "text/plain");
    if (status == http::status::method_not_allowed) response->set(http::field::allow, "GET, HEAD");
    // A HEAD request's answer has no body, whatever its status.
    const bool head = parser && parser->is_header_done() && parser->get().method() == http::verb::head;
    if (!head) {
        response->body() = status == http::status::not_found ? "Not found\n"
                                                              : std::string(http::obsolete_reason(status)) + "\n";
    }
    response->keep_alive(status != http::status::bad_request && parser && parser->is_header_done() &&
                         parser->get().keep_alive());
    response->prepare_payload();
    sendResponse(response);
}

template <typename Response>
void PageConnection::sendResponse(std::shared_ptr<Response> response) {
    stream.expires_after(kHttpQuiet);
    http::async_write(stream, *response, [self = shared_from_this(), response](beast::error_code error, std::size_t) {
        if (error || !response->keep_alive()) {
            beast::error_code ignored;
            self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        self->read();
    });
}

// --- Server ---

Server::Server(const ServerOptions& options, MatchWorldMaker makeWorld)
    : impl(std::make_unique<Impl>(options, std::move(makeWorld))) {}

Server::~Server() {
    // The connections hold the Impl by reference: end them while it is there.
    impl->stopped = true;
    impl->context.stop();
    std::vector<std::shared_ptr<PlayerConnection>> players;
    for (auto& entry : impl->players) players.push_back(entry.second);
    for (auto& player : players) player->end();
}

bool Server::start(std::string& problem) {
    if (!impl->page.open(impl->options.pageFolder, problem)) {
        problem = "--page " + impl->options.pageFolder + ": " + problem;
        return false;
    }
    beast::error_code error;
    const auto address = net::ip::make_address(impl->options.listen, error);
    if (error) {
        problem = "--listen " + impl->options.listen + ": not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, impl->options.port);
    Acceptor& acceptor = impl->acceptor;
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        problem = impl->options.listen + " port " + std::to_string(impl->options.port) + ": " + error.message();
        return false;
    }
    impl->accept();
    impl->sweepLater();
    if (!impl->options.redisHost.empty()) {
        Impl& server = *impl;
        server.redis = std::make_unique<RedisWaiting>(server.context, server.options.redisHost,
                                                      server.options.redisPort, [&server] { return server.now(); });
        server.hall.shareWaiting(server.redis.get());
        server.redis->start();
    }
    return true;
}

std::uint16_t Server::port() const {
    beast::error_code error;
    const auto endpoint = impl->acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

void Server::pollOnce() {
    if (impl->context.stopped()) impl->context.restart();
    for (std::size_t ran = 0; ran < kHandlersPerPoll && impl->context.poll_one() > 0; ++ran) {
    }
}

void Server::run() {
    if (impl->context.stopped()) impl->context.restart();
    impl->context.run();
}

void Server::stopOnTerminationSignals() {
    impl->signals.emplace(impl->context, SIGINT, SIGTERM);
    impl->signals->async_wait([this](beast::error_code error, int) {
        if (!error) stop();
    });
}

void Server::stop() {
    impl->hall.closeAll();
    impl->stopped = true;
    beast::error_code ignored;
    impl->acceptor.close(ignored);
    impl->acceptRetry.cancel();
    impl->sweeper.cancel();
    if (impl->signals) impl->signals->cancel();
    for (auto& repeater : impl->repeaters) repeater->timer.cancel();
    if (impl->redis) impl->redis->stop();
    impl->lastWrites.expires_after(kLastWrites);
    impl->lastWrites.async_wait([this](beast::error_code) { impl->context.stop(); });
}

void Server::repeat(double seconds, std::function<void()> every) {
    const auto period = std::chrono::duration_cast<net::steady_timer::duration>(
        std::chrono::duration<double>(seconds));
    impl->repeaters.push_back(std::make_unique<Impl::Repeater>(impl->context, period, std::move(every)));
    impl->arm(*impl->repeaters.back());
}

Hall& Server::hall() { return impl->hall; }
const Counters& Server::counters() const { return impl->counters; }

std::string Server::metrics() const { return impl->metrics(); }
double Server::now() const { return impl->now(); }

DwellTimes Server::dwellTimes() const {
    DwellTimes times;
    for (std::uint64_t count : impl->dwell) times.count += count;
    if (times.count == 0) return times;
    auto percentile = [&](double fraction) {
        const std::uint64_t rank = static_cast<std::uint64_t>(fraction * (times.count - 1)) + 1;
        std::uint64_t seen = 0;
        for (std::size_t micros = 0; micros < impl->dwell.size(); ++micros) {
            seen += impl->dwell[micros];
            if (seen >= rank) return micros * 1e-6;
        }
        return kDwellSlots * 1e-6;
    };
    times.p50 = percentile(0.50);
    times.p99 = percentile(0.99);
    times.max = impl->dwellMax * 1e-6;
    return times;
}

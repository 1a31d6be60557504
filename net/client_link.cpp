#include "net/client_link.h"

#include <chrono>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Socket = net::basic_stream_socket<tcp, net::io_context::executor_type>;

struct LinkLoop::Impl {
    net::io_context context{1};
};

LinkLoop::LinkLoop() : impl(std::make_unique<Impl>()) {}
LinkLoop::~LinkLoop() = default;

void LinkLoop::poll() {
    if (impl->context.stopped()) impl->context.restart();
    impl->context.poll();
}

void LinkLoop::runFor(double seconds) {
    if (impl->context.stopped()) impl->context.restart();
    impl->context.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
}

struct ClientLink::Impl : std::enable_shared_from_this<ClientLink::Impl> {
    explicit Impl(net::io_context& context) : ws(Socket(context)) {}

    void connect(const std::string& host, std::uint16_t port) {
        beast::error_code error;
        const auto address = net::ip::make_address(host, error);
        if (error) return fail("not an IP address: " + host);
        hostField = host + ":" + std::to_string(port);
        ws.next_layer().async_connect(
            tcp::endpoint(address, port), [self = shared_from_this()](beast::error_code error) {
                if (error) return self->fail(error.message());
                beast::error_code ignored;
                self->ws.next_layer().set_option(tcp::no_delay(true), ignored);
                self->ws.binary(true);
                self->ws.async_handshake(self->hostField, "/", [self](beast::error_code error) {
                    if (error) return self->fail(error.message());
                    self->state = State::Open;
                    self->read();
                    self->write();
                });
            });
    }

    void read() {
        ws.async_read(incoming, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                const auto& reason = self->ws.reason();
                return self->fail(reason.code != websocket::close_code::none
                                      ? "closed by the server (" + std::to_string(reason.code) + ")"
                                      : error.message());
            }
            const auto bytes = self->incoming.cdata();
            const auto* first = static_cast<const std::uint8_t*>(bytes.data());
            std::vector<std::uint8_t> message;
            if (!self->spare.empty()) {
                message = std::move(self->spare.back());
                self->spare.pop_back();
            }
            message.assign(first, first + bytes.size());
            self->received.push_back(std::move(message));
            self->incoming.consume(self->incoming.size());
            self->read();
        });
    }

    void write() {
        if (state != State::Open || writing) return;
        if (outgoing.empty()) {
            if (closing) {
                writing = true;
                ws.async_close(websocket::close_code::normal,
                               [self = shared_from_this()](beast::error_code) { self->fail("closed"); });
            }
            return;
        }
        writing = true;
        ws.async_write(net::buffer(outgoing.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->writing = false;
            if (error) return self->fail(error.message());
            self->outgoing.pop_front();
            self->write();
        });
    }

    void fail(const std::string& why) {
        if (state == State::Closed) return;
        state = State::Closed;
        reason = why;
        beast::error_code ignored;
        ws.next_layer().close(ignored);
    }

    websocket::stream<Socket> ws;
    std::string hostField;
    State state = State::Connecting;
    std::string reason;
    beast::flat_buffer incoming;
    std::deque<std::vector<std::uint8_t>> received;
    std::vector<std::vector<std::uint8_t>> spare;  // storage of messages taken, used again
    std::deque<std::vector<std::uint8_t>> outgoing;
    bool writing = false;
    bool closing = false;
};

ClientLink::ClientLink(LinkLoop& loop) : impl(std::make_shared<Impl>(loop.impl->context)) {}

ClientLink::~ClientLink() {
    // The pending handlers hold the rest; a closed socket ends them.
    impl->fail("dropped");
}

void ClientLink::connect(const std::string& host, std::uint16_t port) { impl->connect(host, port); }
ClientLink::State ClientLink::state() const { return impl->state; }
std::string ClientLink::closeReason() const { return impl->reason; }

void ClientLink::send(const std::vector<std::uint8_t>& message) {
    if (impl->state == State::Closed) return;
    impl->outgoing.push_back(message);
    impl->write();
}

bool ClientLink::receive(std::vector<std::uint8_t>& message) {
    if (impl->received.empty()) return false;
    std::swap(message, impl->received.front());
    impl->spare.push_back(std::move(impl->received.front()));
    impl->received.pop_front();
    return true;
}

void ClientLink::close() {
    impl->closing = true;
    impl->write();
}

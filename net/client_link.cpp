/*
 * A player's WebSocket to a match server, built on Boost.Asio and Beast, in which nothing happens
 * until LinkLoop::poll or runFor runs the shared io_context on the caller's thread.
 * ClientLink::connect makes a StreamLink over a plain socket, or over TLS when the target carries
 * a LinkTrust; it tries the target's addresses in order, does the TLS handshake with a check of
 * the server's name, and then the WebSocket handshake. Once the link is open, a read loop queues
 * each message in received, and send queues messages in outgoing, which are written one at a time.
 * close lets outgoing empty before the close frame is sent. Every error goes through fail, which
 * keeps the first reason, marks the link Closed and closes the socket; pending handlers keep the
 * StreamLink alive through shared_from_this until they finish.
 */
#include "net/client_link.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <type_traits>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Socket = net::basic_stream_socket<tcp, net::io_context::executor_type>;
using TlsSocket = beast::ssl_stream<Socket>;

struct LinkLoop::Impl {
    // The concurrency hint of one says that every handler runs on the thread calling poll or
    // runFor.
    net::io_context context{1};
};

LinkLoop::LinkLoop() : impl(std::make_unique<Impl>()) {}
LinkLoop::~LinkLoop() = default;

void LinkLoop::poll() {
    // An io_context that has run out of work stays stopped, and later polls would do nothing until
    // it is restarted, for example after one link closes and a new one connects.
    if (impl->context.stopped()) impl->context.restart();
    impl->context.poll();
}

void LinkLoop::runFor(double seconds) {
    if (impl->context.stopped()) impl->context.restart();
    // Turns fractional seconds into nanoseconds: 0.002 becomes 2,000,000.
    impl->context.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
}

struct LinkTrust::Impl {
    ssl::context context{ssl::context::tls_client};
};

LinkTrust::~LinkTrust() = default;

std::shared_ptr<LinkTrust> LinkTrust::load(const std::string& caFile, std::string& problem) {
    auto trust = std::make_shared<LinkTrust>();
    trust->impl = std::make_unique<Impl>();
    ssl::context& context = trust->impl->context;
    // With verify_peer, a chain the store does not vouch for fails the handshake, and the verify
    // callback reports why.
    context.set_verify_mode(ssl::verify_peer);
    beast::error_code error;
    // A machine without a store still trusts the file it is given.
    context.set_default_verify_paths(error);
    // An empty caFile gives a trust with the system store alone, and withCaFile stays false.
    if (caFile.empty()) return trust;
    // Cleared so that only a failure of this open can be reported; a stream that fails without
    // setting errno gets the plain words instead.
    errno = 0;
    if (!std::ifstream(caFile)) {
        problem = "--ca " + caFile + ": " + (errno ? std::strerror(errno) : "cannot be read");
        return nullptr;
    }
    // The file could be opened but not parsed, so the second message names the format rather than
    // the file system.
    context.load_verify_file(caFile, error);
    if (error) {
        problem = "--ca " + caFile + ": not a certificate in PEM form (" + error.message() + ")";
        return nullptr;
    }
    // Read by tlsFailure to choose between suggesting --ca and saying the file did not help.
    trust->withCaFile = true;
    return trust;
}

bool lookUpServer(const std::string& host, std::uint16_t port, std::vector<std::string>& addresses,
                  std::string& problem) {
    // Its own io_context and a blocking resolve, separate from any LinkLoop: this is the one wait
    // before polling starts.
    net::io_context context;
    tcp::resolver resolver(context);
    beast::error_code error;
    const auto found = resolver.resolve(host, std::to_string(port), error);
    if (error || found.empty()) {
        problem = "cannot find " + host + (error ? ": " + error.message() : "");
        return false;
    }
    // addresses is replaced only on success; on failure it keeps whatever it held.
    addresses.clear();
    // Only the address text is kept, in the resolver's order; the port is added again by
    // StreamLink::connect.
    for (const auto& entry : found) addresses.push_back(entry.endpoint().address().to_string());
    return true;
}

// What both kinds of link share: the state, the queues, and what the owner
// calls; the stream under the WebSocket is the kind's own.
struct ClientLink::Impl {
    virtual ~Impl() = default;
    virtual void connect(const LinkTarget& target) = 0;
    virtual void write() = 0;
    virtual void fail(const std::string& why) = 0;

    // A new link counts as connecting until the WebSocket handshake succeeds or fail runs.
    State state = State::Connecting;
    std::string reason;
    std::deque<std::vector<std::uint8_t>> received;
    std::vector<std::vector<std::uint8_t>> spare;  // storage of messages taken, used again
    std::deque<std::vector<std::uint8_t>> outgoing;
    // Keeps one asynchronous write or close in flight at a time; a second write started before the
    // first completes would overlap on the stream.
    bool writing = false;
    // Set by close; write acts on it only once outgoing is empty, so queued messages go out first.
    bool closing = false;
};

namespace {

bool isIpAddress(const std::string& host) {
    beast::error_code error;
    net::ip::make_address(host, error);
    return !error;
}

// A link whose WebSocket runs over Next: the socket itself, or TLS over it.
template <typename Next>
struct StreamLink : ClientLink::Impl, std::enable_shared_from_this<StreamLink<Next>> {
    // Chooses the TLS steps at compile time, so the plain link has no handshake code at all.
    static constexpr bool kSecure = std::is_same_v<Next, TlsSocket>;

    explicit StreamLink(net::io_context& context) : ws(Socket(context)) {}
    StreamLink(net::io_context& context, std::shared_ptr<LinkTrust> trust)
        : trust(std::move(trust)), ws(Socket(context), this->trust->impl->context) {}

    Socket& socket() { return beast::get_lowest_layer(ws); }

    void connect(const LinkTarget& target) override {
        std::vector<tcp::endpoint> endpoints;
        for (const std::string& text : target.addresses) {
            beast::error_code error;
            const auto address = net::ip::make_address(text, error);
            if (error) return fail("not an IP address: " + text);
            endpoints.emplace_back(address, target.port);
        }
        if (endpoints.empty()) return fail("no address to connect to");
        name = target.name;
        path = target.path;
        // A name with a colon is an IPv6 literal and is bracketed in the Host field: "::1" on port
        // 8000 gives "[::1]:8000".
        const bool ipv6 = name.find(':') != std::string::npos;
        hostField = (ipv6 ? "[" + name + "]" : name) + ":" + std::to_string(target.port);
        // async_connect tries the endpoints in order and reports only the last error when none of
        // them answers.
        net::async_connect(socket(), endpoints,
                           [self = this->shared_from_this()](beast::error_code error, const tcp::endpoint&) {
                               if (error) return self->fail(error.message());
                               beast::error_code ignored;
                               // Turns off Nagle's delay so that small game messages go out at
                               // once; a failure to set it is ignored.
                               self->socket().set_option(tcp::no_delay(true), ignored);
                               self->secure();
                           });
    }

    // TLS first, when the link has it: the server's certificate must be
    // trusted and made out to the name the player gave.
    void secure() {
        if constexpr (kSecure) {
            TlsSocket& tls = ws.next_layer();
            // A name is sent (SNI) for a server holding several; an address is not one.
            if (!isIpAddress(name)) SSL_set_tlsext_host_name(tls.native_handle(), name.c_str());
            // The callback is stored in the TLS stream, which this link owns, and it runs once for
            // each certificate of the chain.
            tls.set_verify_callback([this, check = ssl::host_name_verification(name)](
                                        bool preverified, ssl::verify_context& context) {
                return verify(check, preverified, context);
            });
            tls.async_handshake(ssl::stream_base::client, [self = this->shared_from_this()](beast::error_code error) {
                if (error) return self->fail(self->tlsFailure(error));
                self->open();
            });
        } else {
            open();
        }
    }

    // The first failure of the chain is recorded as untrusted; a chain that holds but does not
    // match the name sets wrongName, and each failure refuses the handshake.
    bool verify(const ssl::host_name_verification& check, bool preverified, ssl::verify_context& context) {
        if (!preverified) {
            const int error = X509_STORE_CTX_get_error(context.native_handle());
            // Only the first chain error is kept, since later certificates in the chain often fail
            // as a result of it.
            if (untrusted.empty()) untrusted = X509_verify_cert_error_string(error);
            return false;
        }
        if (!check(preverified, context)) {
            wrongName = true;
            return false;
        }
        return true;
    }

    // The recorded causes are reported in order: an untrusted chain first, then a wrong name;
    // otherwise the error itself, as when the port speaks plain WebSocket and not TLS.
    std::string tlsFailure(const beast::error_code& error) const {
        if (!untrusted.empty()) {
            return "the server's certificate is not trusted: " + untrusted +
                   (trust->withCaFile ? " (not by the --ca file either)" : " (pass --ca FILE to trust it)");
        }
        if (wrongName) return "the server's certificate is not made out to " + name;
        return "the secure connection failed (is the server's port for wss://?): " + error.message();
    }

    void open() {
        // Messages go as binary frames, the form the server receives.
        ws.binary(true);
        ws.async_handshake(hostField, path, [self = this->shared_from_this()](beast::error_code error) {
            // A plain link is declined by a port that expects TLS; over TLS the same error keeps
            // Beast's message.
            if (error == websocket::error::upgrade_declined && !kSecure) {
                return self->fail("the server declined the WebSocket (a port for wss:// declines ws://)");
            }
            if (error) return self->fail(error.message());
            // Open is set before write, so the messages send queued while connecting are written
            // now; until this point write returns early.
            self->state = ClientLink::State::Open;
            self->read();
            self->write();
        });
    }

    void read() {
        ws.async_read(incoming, [self = this->shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                const auto& reason = self->ws.reason();
                // A close from the server is reported by its code; any other error reports Beast's
                // message.
                return self->fail(reason.code != websocket::close_code::none
                                      ? "closed by the server (" + std::to_string(reason.code) + ")"
                                      : error.message());
            }
            const auto bytes = self->incoming.cdata();
            const auto* first = static_cast<const std::uint8_t*>(bytes.data());
            std::vector<std::uint8_t> message;
            // A vector that receive handed back is reused, so its capacity saves an allocation
            // when the new message is no larger.
            if (!self->spare.empty()) {
                message = std::move(self->spare.back());
                self->spare.pop_back();
            }
            message.assign(first, first + bytes.size());
            self->received.push_back(std::move(message));
            // The buffer is emptied before the next read, so messages never run together.
            self->incoming.consume(self->incoming.size());
            // Each completed read starts the next one; the chain ends only on an error, including
            // the socket being closed by fail.
            self->read();
        });
    }

    void write() override {
        if (state != ClientLink::State::Open || writing) return;
        if (outgoing.empty()) {
            if (closing) {
                writing = true;
                // The close's result is ignored: either way the link ends as Closed with the
                // reason "closed", and writing stays true so nothing else is written.
                ws.async_close(websocket::close_code::normal,
                               [self = this->shared_from_this()](beast::error_code) { self->fail("closed"); });
            }
            return;
        }
        writing = true;
        // The buffer points into outgoing.front(); a deque's push_back does not move existing
        // elements, so send may queue more while this write runs, and the element is popped only
        // after the write completes.
        ws.async_write(net::buffer(outgoing.front()),
                       [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                           self->writing = false;
                           if (error) return self->fail(error.message());
                           self->outgoing.pop_front();
                           self->write();
                       });
    }

    void fail(const std::string& why) override {
        // Only the first reason is kept: closing the socket makes pending handlers fail as well,
        // and their calls return here.
        if (state == ClientLink::State::Closed) return;
        state = ClientLink::State::Closed;
        reason = why;
        beast::error_code ignored;
        socket().close(ignored);
    }

    std::shared_ptr<LinkTrust> trust;  // before the stream, whose TLS uses its context
    websocket::stream<Next> ws;
    std::string name;
    std::string hostField;
    std::string path = "/";
    std::string untrusted;   // why the certificate's chain failed, once it has
    bool wrongName = false;  // the chain held, but not for this name
    beast::flat_buffer incoming;
};

}  // namespace

ClientLink::ClientLink(LinkLoop& loop) : loop(loop) {}

// Once impl has been replaced or released, the handlers still pending hold the link until they
// run.
ClientLink::~ClientLink() {
    // The pending handlers hold the rest; a closed socket ends them.
    if (impl) impl->fail("dropped");
}

void ClientLink::connect(const std::string& host, std::uint16_t port) { connect(LinkTarget{{host}, port, host, nullptr}); }

// TLS or plain is chosen by whether the target has a trust; the stream's kind is fixed from then
// on.
void ClientLink::connect(const LinkTarget& target) {
    net::io_context& context = loop.impl->context;
    if (target.trust) {
        impl = std::make_shared<StreamLink<TlsSocket>>(context, target.trust);
    } else {
        impl = std::make_shared<StreamLink<Socket>>(context);
    }
    impl->connect(target);
}

// Before connect, the link reports Connecting rather than Closed.
ClientLink::State ClientLink::state() const { return impl ? impl->state : State::Connecting; }
std::string ClientLink::closeReason() const { return impl ? impl->reason : std::string(); }

void ClientLink::send(const std::vector<std::uint8_t>& message) {
    // Messages sent after the link closes are dropped without a word; while it is connecting they
    // wait in outgoing.
    if (!impl || impl->state == State::Closed) return;
    impl->outgoing.push_back(message);
    impl->write();
}

bool ClientLink::receive(std::vector<std::uint8_t>& message) {
    if (!impl || impl->received.empty()) return false;
    // Swapping hands the caller the message, and its old vector moves to spare for the next read
    // to fill.
    std::swap(message, impl->received.front());
    impl->spare.push_back(std::move(impl->received.front()));
    impl->received.pop_front();
    return true;
}

void ClientLink::close() {
    if (!impl) return;
    // Before the handshake succeeds, write does nothing; the handshake's handler then writes the
    // queued messages and the close.
    impl->closing = true;
    impl->write();
}

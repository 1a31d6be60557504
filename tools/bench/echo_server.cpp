// The match server's yardstick: a plain WebSocket echo server on Boost.Beast,
// one thread, each binary message written back as it comes, nothing else. The
// load generator plays against it (volley-server-load --echo) with the match
// server's rooms, message sizes and rates, so the two cost the same traffic.
// It prints its address first, as volley-server does, and on SIGTERM or
// SIGINT the time each message spent in it, in volley-server's words.
//   volley-echo-server [--port N]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "cli/command_line.h"

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

const char* const kProgram = "volley-echo-server";
const char* const kUsage = "[--port N]";
// Messages' time in the server, counted by the microsecond up to this.
constexpr std::size_t kDwellSlots = 100000;
constexpr auto kHandshakeTime = std::chrono::seconds(5);

// The io_context's own executor type: no polymorphic hop per handler.
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;
using Acceptor = net::basic_socket_acceptor<tcp, Executor>;

void printHelp() {
    std::printf("usage: %s %s\n"
                "Echoes every WebSocket message on 127.0.0.1:PORT (a free port unless told), one thread.\n"
                "Prints its address first; on SIGTERM, how long messages spent in it.\n",
                kProgram, kUsage);
}

Request parseOptions(int argc, char** argv, std::uint64_t& port) {
    if (asksForHelp(argc, argv)) return Request::Help;
    const Refusals refusals{kProgram, kUsage};
    if (argc == 1) return Request::Run;
    if (std::strcmp(argv[1], "--port") != 0) return refusals.usageError("unknown option", shownValue(argv[1]).c_str());
    if (argc != 3) return refusals.usageError(argc == 2 ? "no value for" : "extra argument",
                                                  argc == 2 ? "--port" : shownValue(argv[3]).c_str());
    if (!parseWholeNumber(argv[2], 0, 65535, port)) {
        return refusals.refuse(argv[1], argv[2], "takes a whole number from 0 to 65535");
    }
    return Request::Run;
}

// Messages' time from their read to their echo's write.
struct DwellCount {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(kDwellSlots + 1, 0);
    double most = 0.0;

    double now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }
    void note(double since) {
        const double micros = (now() - since) * 1e6;
        ++slots[std::min<std::size_t>(static_cast<std::size_t>(micros), kDwellSlots)];
        most = std::max(most, micros);
    }
    double percentile(std::uint64_t count, double fraction) const {
        const std::uint64_t rank = static_cast<std::uint64_t>(fraction * (count - 1)) + 1;
        std::uint64_t seen = 0;
        for (std::size_t micros = 0; micros < slots.size(); ++micros) {
            seen += slots[micros];
            if (seen >= rank) return static_cast<double>(micros);
        }
        return static_cast<double>(kDwellSlots);
    }
    void print() const {
        std::uint64_t count = 0;
        for (std::uint64_t slot : slots) count += slot;
        std::printf("%s: message-time-us p50=%.0f p99=%.0f max=%.0f over %llu\n", kProgram,
                    count ? percentile(count, 0.5) : 0.0, count ? percentile(count, 0.99) : 0.0, most,
                    static_cast<unsigned long long>(count));
        std::fflush(stdout);
    }
};

// One client: a message read, its echo written, the next read; the buffer
// read into is the same one throughout.
class EchoConnection : public std::enable_shared_from_this<EchoConnection> {
public:
    EchoConnection(Socket&& socket, DwellCount& dwell) : ws(std::move(socket)), dwell(dwell) {}

    void start() {
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = kHandshakeTime;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws.set_option(timeouts);
        ws.binary(true);
        ws.async_accept([self = shared_from_this()](beast::error_code error) {
            if (!error) self->read();
        });
    }

private:
    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return;
            self->readAt = self->dwell.now();
            self->echo();
        });
    }
    void echo() {
        ws.async_write(buffer.cdata(), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return;
            self->buffer.consume(self->buffer.size());
            self->read();
        });
        // Timed as the match server times it: the bytes are the kernel's now.
        dwell.note(readAt);
    }

    websocket::stream<Socket> ws;
    beast::flat_buffer buffer;
    DwellCount& dwell;
    double readAt = 0.0;
};

class EchoServer {
public:
    explicit EchoServer(std::uint16_t port) : acceptor(context), signals(context, SIGINT, SIGTERM) {
        const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(net::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(net::socket_base::max_listen_connections);
    }

    void run() {
        std::printf("http://127.0.0.1:%u/\n", acceptor.local_endpoint().port());
        std::fflush(stdout);
        accept();
        signals.async_wait([this](beast::error_code, int) { context.stop(); });
        context.run();
        dwell.print();
    }

private:
    void accept() {
        acceptor.async_accept([this](beast::error_code error, Socket socket) {
            if (!error) {
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<EchoConnection>(std::move(socket), dwell)->start();
            }
            accept();
        });
    }

    // One thread: the context needs no locking.
    net::io_context context{1};
    Acceptor acceptor;
    net::signal_set signals;
    DwellCount dwell;
};

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t port = 0;
    int status = 0;
    if (doneReading(parseOptions(argc, argv, port), printHelp, status)) return status;
    try {
        EchoServer(static_cast<std::uint16_t>(port)).run();
    } catch (const boost::system::system_error& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return 1;
    }
    return 0;
}

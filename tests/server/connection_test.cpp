// The server's connections against clients of the tests' own, every byte
// chosen by hand: one that never reads, crowds of idle sockets, floods of
// frames that carry no message, and the process out of open files while a
// match plays on. The server runs on a real port of 127.0.0.1 (or of ::), in
// this thread, polled beside the clients.
#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "net/client_link.h"
#include "online/protocol.h"
#include "scripted_player.h"
#include "server/address_key.h"
#include "server/input_chain_world.h"
#include "server/server.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr double kLongestWait = 20.0;  // seconds of wall time, for any one wait

bool pollUntil(const std::function<void()>& poll, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestWait);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        poll();
    }
    return true;
}

// A WebSocket frame from a player: masked (with a zero key, which leaves the
// payload as it is), of any opcode, final or not.
Bytes frame(std::uint8_t opcode, bool final, const Bytes& payload = {}) {
    Bytes bytes{static_cast<std::uint8_t>((final ? 0x80 : 0) | opcode)};
    if (payload.size() < 126) {
        bytes.push_back(static_cast<std::uint8_t>(0x80 | payload.size()));
    } else {
        bytes.push_back(0x80 | 126);
        bytes.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
        bytes.push_back(static_cast<std::uint8_t>(payload.size()));
    }
    bytes.insert(bytes.end(), 4, 0);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

constexpr std::uint8_t kBinary = 0x2, kContinuation = 0x0, kPing = 0x9, kPong = 0xA;

// A non-blocking TCP client, from a chosen address of the loopback to the
// loopback of its family.
class RawClient {
public:
    RawClient(net::io_context& context, const std::string& from, std::uint16_t port, int receiveBuffer = 0)
        : socket(context) {
        const auto fromAddress = net::ip::make_address(from);
        socket.open(fromAddress.is_v6() ? tcp::v6() : tcp::v4());
        if (receiveBuffer) {
            // A small window and small segments: what the server writes to a
            // client that does not read backs up after a few kilobytes. The
            // window must close before the kernel's memory for it runs out:
            // past that it drops what arrives, acknowledgements too, and the
            // connection stalls in retransmits for tens of seconds.
            socket.set_option(net::socket_base::receive_buffer_size(receiveBuffer));
            const int segment = 536;
            setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
        }
        socket.bind({fromAddress, 0});
        socket.connect({net::ip::make_address(fromAddress.is_v6() ? "::1" : "127.0.0.1"), port});
        socket.non_blocking(true);
    }

    // Writes what the socket takes now; the rest waits for flush().
    void send(const Bytes& bytes) {
        unsent.insert(unsent.end(), bytes.begin(), bytes.end());
        flush();
    }
    void flush() {
        if (unsent.empty()) return;
        boost::system::error_code error;
        const std::size_t wrote = socket.write_some(net::buffer(unsent), error);
        unsent.erase(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(wrote));
    }
    // Reads what has come; false once the server has closed or reset it.
    bool read() {
        if (ended) return false;
        std::uint8_t chunk[4096];
        boost::system::error_code error;
        const std::size_t got = socket.read_some(net::buffer(chunk), error);
        received.insert(received.end(), chunk, chunk + got);
        if (error && error != net::error::would_block) ended = true;
        return !ended;
    }
    // The kernel's view, read without taking a byte: true once the server has
    // reset the connection or finished it.
    bool over() {
        tcp_info info{};
        socklen_t size = sizeof info;
        getsockopt(socket.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size);
        return info.tcpi_state != TCP_ESTABLISHED;
    }
    // What the kernel holds for it, for a failure's message.
    std::string kernelQueues() {
        tcp_info info{};
        socklen_t size = sizeof info;
        getsockopt(socket.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size);
        int unread = 0, sendQueue = 0;
        ioctl(socket.native_handle(), FIONREAD, &unread);
        ioctl(socket.native_handle(), TIOCOUTQ, &sendQueue);
        return "; segments of " + std::to_string(info.tcpi_rcv_mss) + " bytes, " + std::to_string(unread) +
               " bytes unread, " + std::to_string(unsent.size()) + " not yet handed to the kernel, " +
               std::to_string(sendQueue) + " in its send queue after " +
               std::to_string(info.tcpi_retransmits) + " retransmits";
    }
    std::string text() const { return std::string(received.begin(), received.end()); }

    void upgradeRequest() {
        const std::string request =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        send(Bytes(request.begin(), request.end()));
    }
    // After the handshake's answer (taken off what was received): the server's
    // binary messages, each decoded; control frames skipped.
    bool upgraded() {
        const std::string all = text();
        const std::size_t end = all.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        EXPECT_EQ(all.rfind("HTTP/1.1 101", 0), 0u) << all;
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(end + 4));
        return true;
    }
    std::vector<online::Message> messages() {
        std::vector<online::Message> found;
        std::size_t at = 0;
        while (at + 2 <= received.size()) {
            std::size_t length = received[at + 1] & 0x7f, header = 2;
            if (length == 126) {
                if (at + 4 > received.size()) break;
                length = static_cast<std::size_t>(received[at + 2]) << 8 | received[at + 3];
                header = 4;
            }
            if (at + header + length > received.size()) break;
            online::Message message;
            if ((received[at] & 0x0f) == kBinary &&
                online::decode(received.data() + at + header, length, online::Direction::FromServer, message)) {
                found.push_back(message);  // its views point into `received`: read it before read()
            }
            at += header + length;
        }
        return found;
    }

    tcp::socket socket;
    Bytes unsent, received;
    bool ended = false;
};

struct ServerUnderTest {
    explicit ServerUnderTest(const ServerOptions& options)
        : server(options, [] { return std::make_unique<InputChainWorld>(); }) {
        std::string problem;
        started = server.start(problem);
        EXPECT_TRUE(started) << problem;
    }
    // A counter of the server's line of counters, or -1 when it has none of
    // that name.
    long long counter(const std::string& name) const {
        const std::string line = " " + server.counters().line();
        const std::size_t at = line.find(" " + name + "=");
        return at == std::string::npos ? -1 : std::stoll(line.substr(at + name.size() + 2));
    }
    Server server;
    bool started = false;
};

ServerOptions quietOptions() {
    ServerOptions options;
    options.port = 0;
    // The clients and the server share this thread on a busy machine: a
    // player is not taken for gone after a pause of the test's own.
    options.limits.silentInMatch = 5.0;
    return options;
}

}  // namespace

// Each row: an address's text and the key the limits count it by.
TEST(AddressKey, CountsAMachineOnceAndAnIPv6ClientByItsSlash64) {
    const struct {
        const char* address;
        const char* key;
    } rows[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"203.0.113.8", "203.0.113.8"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"fe80::1:2:3:4", "fe80::/64"},
        {"127.0.0.1", "loopback"},
        {"127.45.0.9", "loopback"},
        {"::1", "loopback"},
        {"::ffff:127.0.0.1", "loopback"},
        {"not an address", "not an address"},
    };
    for (const auto& row : rows) EXPECT_EQ(addressKey(row.address), row.key) << row.address;
}

// Idle TCP connections past the limit per address are answered and closed as
// they are accepted; those within it stay. Every loopback address, of either
// family, is one machine.
TEST(ConnectionLimits, IdleConnectionsPastTheLimitPerAddressAreClosedAtAccept) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, int>> from;  // address, connections
    } rows[] = {
        {"thirty from 127.0.0.1", {{"127.0.0.1", 30}}},
        {"127.0.0.1 and ::1", {{"127.0.0.1", 6}, {"::1", 6}}},
        {"127.0.0.1 and 127.0.0.2", {{"127.0.0.1", 5}, {"127.0.0.2", 7}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ServerOptions options = quietOptions();
        options.listen = "::";
        options.limits.connectionsPerAddress = 2;
        const std::size_t allowed = options.limits.connectionsPerAddressInAll();
        ServerUnderTest tested(options);
        ASSERT_TRUE(tested.started);
        net::io_context context;
        std::vector<std::unique_ptr<RawClient>> clients;
        for (const auto& [address, count] : row.from) {
            for (int i = 0; i < count; ++i) {
                clients.push_back(std::make_unique<RawClient>(context, address, tested.server.port()));
            }
        }
        const std::size_t refused = clients.size() - allowed;
        auto closed = [&] {
            std::size_t count = 0;
            for (auto& client : clients) count += client->read() ? 0 : 1;
            return count;
        };
        ASSERT_TRUE(pollUntil([&] { tested.server.pollOnce(); }, [&] { return closed() >= refused; }))
            << closed() << " closed of " << clients.size();
        EXPECT_EQ(closed(), refused);
        EXPECT_EQ(tested.counter("refused-at-accept"), static_cast<long long>(refused));
        // Each refused one was told why.
        for (auto& client : clients) {
            if (client->ended) {
                EXPECT_NE(client->text().find("too many connections from your address"), std::string::npos);
            }
        }
    }
}

// A client that never reads: the server's writes to it back up in the
// kernel, and it is refused meanwhile. Its last words cannot be written; it is
// reset once the write limit passes, not held open for good.
TEST(ConnectionLimits, ARefusedClientThatNeverReadsIsClosedWithinTheWriteLimit) {
    ServerOptions options = quietOptions();
    options.limits.runFaster(100.0);
    options.limits.queuedMessages = 1000000;  // no refusal as lagging first
    options.limits.writeTime = 1.0;
    ServerUnderTest tested(options);
    ASSERT_TRUE(tested.started);
    Server& server = tested.server;
    net::io_context context;
    RawClient client(context, "127.0.0.1", server.port(), 2048);
    client.upgradeRequest();
    ASSERT_TRUE(pollUntil([&] { server.pollOnce(); client.read(); }, [&] { return client.upgraded(); }));

    // Pings until the pongs back up: messages sent that are not yet written.
    Bytes ping;
    online::encodePing(7, ping);
    const Bytes pingFrame = frame(kBinary, true, ping);
    // At most half the messages a second allow, each batch once the last is read.
    int pings = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(pollUntil([&] {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (server.counters().messagesIn >= static_cast<std::uint64_t>(pings) &&
            pings < seconds * options.limits.messagesPerSecond / 2) {
            for (int i = 0; i < 50; ++i) client.send(pingFrame);
            pings += 50;
        }
        client.flush();
        server.pollOnce();
    }, [&] { return server.counters().messagesOut >= server.dwellTimes().count + 100; }))
        << pings << " pings, " << server.counters().messagesOut << " answers, " << server.dwellTimes().count
        << " written" << client.kernelQueues();
    ASSERT_EQ(server.counters().totalRefusals(), 0u);

    // A message no player sends: refused, the refusal queued behind the rest.
    client.send(frame(kBinary, true, Bytes{200, 1, 2}));
    ASSERT_TRUE(pollUntil([&] { client.flush(); server.pollOnce(); },
                          [&] { return server.counters().totalRefusals() == 1; }));
    EXPECT_TRUE(pollUntil([&] { server.pollOnce(); }, [&] { return client.over(); }))
        << "the refused connection is still open after " << kLongestWait << " s";
    EXPECT_EQ(tested.counter("writes-timed-out"), 1);
}

// Frames that end no message still cost the server: pings and pongs count as
// messages, and empty fragments against the bytes a second allows. Each flood
// is refused as too many messages, and closed.
TEST(ConnectionLimits, FloodsOfControlFramesAndEmptyFragmentsAreRefused) {
    const struct {
        const char* name;
        Bytes first, each;
    } rows[] = {
        {"pings", {}, frame(kPing, true)},
        {"pings with a payload", {}, frame(kPing, true, Bytes(100, 1))},
        {"pongs", {}, frame(kPong, true)},
        {"empty fragments", frame(kBinary, false), frame(kContinuation, false)},
    };
    ServerOptions options = quietOptions();
    options.limits.writeTime = 1.0;
    ServerUnderTest tested(options);
    ASSERT_TRUE(tested.started);
    Server& server = tested.server;
    // Two players in a match meanwhile: theirs goes on.
    LinkLoop loop;
    ScriptedPlayer left(loop, server.port(), 41), right(loop, server.port(), 42);
    left.quickMatch();
    right.quickMatch();
    const auto start = std::chrono::steady_clock::now();
    auto pollAll = [&] {
        server.pollOnce();
        loop.poll();
        // 120 ticks a second, as a game's loop: a game sends whatever happens.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto due = static_cast<std::uint32_t>(seconds * 120);
        left.step(due);
        right.step(due);
    };
    net::io_context context;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RawClient client(context, "127.0.0.1", server.port());
        client.upgradeRequest();
        ASSERT_TRUE(pollUntil([&] { pollAll(); client.read(); }, [&] { return client.upgraded(); }));
        // Twice what may come at once, of bytes and of messages: sent as
        // fast as the server takes them.
        Bytes flood = row.first;
        const std::size_t frames = static_cast<std::size_t>(2 * options.limits.bytesAtOnce()) / row.each.size() + 1;
        const auto messages = static_cast<std::size_t>(2 * options.limits.messagesAtOnce());
        for (std::size_t i = 0; i < std::max(frames, messages); ++i) {
            flood.insert(flood.end(), row.each.begin(), row.each.end());
        }
        client.send(flood);
        auto refusal = [&] {
            for (const online::Message& message : client.messages()) {
                if (message.type == online::MessageType::Refused) return true;
            }
            return false;
        };
        ASSERT_TRUE(pollUntil([&] { client.flush(); pollAll(); client.read(); }, refusal));
        for (const online::Message& message : client.messages()) {
            if (message.type == online::MessageType::Refused) {
                EXPECT_EQ(message.refused.reason, online::RefusalReason::TooManyMessages);
            }
        }
        EXPECT_TRUE(pollUntil([&] { client.flush(); pollAll(); client.read(); }, [&] { return client.over(); }));
    }
    EXPECT_EQ(server.counters().refusals[static_cast<int>(online::RefusalReason::TooManyMessages)], 4u);
    const std::uint32_t played = 600;
    ASSERT_TRUE(pollUntil(pollAll, [&] { return left.world.tick >= played && right.world.tick >= played; }))
        << left.world.tick << " " << right.world.tick;
    EXPECT_FALSE(left.refused || right.refused);
}

// A game that hosts the server polls it once a tick: a crowd of requests
// waiting at once is served over several polls, a share at each, so the
// game's tick is never held up by the whole crowd.
TEST(ConnectionLimits, OnePollServesABoundedShareOfACrowd) {
    ServerOptions options = quietOptions();
    options.limits.connectionsPerAddress = 1000;
    ServerUnderTest tested(options);
    ASSERT_TRUE(tested.started);
    net::io_context context;
    const std::string request = "GET /missing.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 200; ++i) {
        crowd.push_back(std::make_unique<RawClient>(context, "127.0.0.1", tested.server.port()));
        crowd.back()->send(Bytes(request.begin(), request.end()));
    }
    auto answered = [&] {
        std::size_t count = 0;
        for (auto& client : crowd) {
            client->read();
            count += client->text().rfind("HTTP/1.1 404", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    tested.server.pollOnce();
    EXPECT_LT(answered(), crowd.size() / 4) << "one poll served most of the crowd";
    int polls = 1;
    EXPECT_TRUE(pollUntil([&] { tested.server.pollOnce(); ++polls; }, [&] { return answered() == crowd.size(); }))
        << answered() << " answered";
    EXPECT_GT(polls, 4);
}

namespace {

// The numbers of the process's open files.
std::vector<int> openFiles() {
    std::vector<int> numbers;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return numbers;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') numbers.push_back(std::atoi(entry->d_name));
    }
    closedir(folder);
    return numbers;
}

// Takes every open file the process may have, by lowering its limit to its
// highest file and filling the gaps below it; gives them back when it ends.
class FilesExhausted {
public:
    FilesExhausted() {
        getrlimit(RLIMIT_NOFILE, &saved);
        // One more than the highest open: the copy below fills it.
        int highest = 0;
        for (int number : openFiles()) highest = std::max(highest, number);
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(highest + 2);
        setrlimit(RLIMIT_NOFILE, &lowered);
        const int any = dup(STDOUT_FILENO);
        fillers.push_back(any);
        for (int copy = dup(any); copy >= 0; copy = dup(any)) fillers.push_back(copy);
    }
    ~FilesExhausted() { release(); }
    // Thread-safe: a watchdog may call it to free a process stuck for good.
    void release() {
        if (released.exchange(true)) return;
        setrlimit(RLIMIT_NOFILE, &saved);
        for (int filler : fillers) close(filler);
    }

private:
    rlimit saved{};
    std::vector<int> fillers;
    std::atomic<bool> released{false};
};

}  // namespace

// A game hosts the server and polls it every tick beside its own player's
// link, as `volley --host` does, when the process runs out of open files
// with connections waiting to be accepted. Its match goes on, the log says
// so once, accepting waits instead of spinning, and it resumes once files are
// free. A watchdog frees the files if the polls stop coming back.
TEST(ConnectionLimits, OutOfOpenFilesTheHostsMatchGoesOnAndAcceptingResumes) {
    ServerUnderTest tested(quietOptions());
    ASSERT_TRUE(tested.started);
    Server& server = tested.server;
    LinkLoop loop;
    ScriptedPlayer host(loop, server.port(), 51), guest(loop, server.port(), 52);
    host.openRoom();
    ASSERT_TRUE(pollUntil([&] { server.pollOnce(); loop.poll(); host.step(0); }, [&] { return host.code[0] != 0; }));
    guest.join(host.code);
    const auto start = std::chrono::steady_clock::now();
    // 120 ticks a second of the test's clock, as a game's loop: a game
    // sends whatever happens.
    auto play = [&] {
        server.pollOnce();
        loop.poll();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto due = static_cast<std::uint32_t>(seconds * 120);
        host.step(due);
        guest.step(due);
    };
    ASSERT_TRUE(pollUntil(play, [&] { return host.world.tick >= 120 && guest.world.tick >= 120; }))
        << host.world.tick << " " << guest.world.tick;

    net::io_context context;
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (int i = 0; i < 5; ++i) {
        waiting.push_back(std::make_unique<RawClient>(context, "127.0.0.1", server.port()));
    }
    const long long pausesBefore = tested.counter("accept-paused");
    std::atomic<std::uint32_t> progress{0};
    std::atomic<bool> done{false}, exhausted{false}, rescued{false};
    FilesExhausted* files = nullptr;
    // Started before the files are taken: a thread's start may need one.
    std::thread watchdog([&] {
        while (!exhausted && !done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::uint32_t seen = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestWait);
        while (!done) {
            if (progress != seen) {
                seen = progress;
                deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestWait);
            } else if (std::chrono::steady_clock::now() > deadline) {
                rescued = true;
                files->release();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    FilesExhausted taken;
    files = &taken;
    exhausted = true;
    // Five seconds of the match with no file to spare.
    const std::uint32_t through = host.world.tick + 600;
    const bool played = pollUntil([&] {
        play();
        progress = host.world.tick;
    }, [&] { return rescued || (host.world.tick >= through && guest.world.tick >= through); });
    const long long pauses = tested.counter("accept-paused");
    taken.release();
    done = true;
    watchdog.join();
    EXPECT_FALSE(rescued) << "the server's poll did not come back until files were freed";
    EXPECT_TRUE(played) << host.world.tick << " " << guest.world.tick;
    EXPECT_FALSE(host.refused || guest.refused) << static_cast<int>(host.refusal);
    EXPECT_EQ(pauses - pausesBefore, 1) << "one pause, said once";

    // Files are free again: the waiting connections are served.
    const std::string request = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (auto& client : waiting) client->send(Bytes(request.begin(), request.end()));
    EXPECT_TRUE(pollUntil([&] {
        play();
        for (auto& client : waiting) client->read();
    }, [&] {
        for (auto& client : waiting) {
            if (client->text().rfind("HTTP/1.1 404", 0) != 0) return false;
        }
        return true;
    }));
}

// The match server's load: ROOMS matches of two players each, every one a
// real match driver with its rollback session, as the game's, on the
// driver's 120 Hz clock of real time, holding keys from a seeded random
// source, all on this one thread. Measures, over SECONDS after
// the rooms are full, the server process's own processor time (from
// /proc/PID/stat) and so the rooms one core holds, its resident memory per
// room, and how long a tick's inputs take from the player who played it to
// its partner. With --echo BYTES it loads an echo server instead, the
// same rooms' players each sending BYTES-long messages PER_SECOND times a
// second and timing their round trips: the same traffic, with no game in it.
// Both count the messages each way and the server's processor time for them.
//   volley-server-load --port N --pid PID [--rooms N] [--seconds S]
//                      [--echo BYTES --per-second N]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/command_line.h"
#include "net/client_link.h"
#include "online/match_driver.h"

namespace {

const char* const kProgram = "volley-server-load";
const char* const kUsage = "--port N --pid PID [--rooms N] [--seconds S] [--echo BYTES --per-second N]";
constexpr double kSetUpLimit = 60.0;  // seconds to open every room
constexpr std::size_t kPlayedKept = 512;  // ticks of each player's play times kept

struct Options {
    std::uint64_t port = 0;
    std::uint64_t pid = 0;
    std::uint64_t rooms = 500;
    std::uint64_t seconds = 20;
    std::uint64_t echoBytes = 0;  // an echo server's load when not 0
    std::uint64_t perSecond = 0;
};

void printHelp() {
    std::printf("usage: %s %s\n"
                "Plays ROOMS matches (500 unless told) against the volley-server at 127.0.0.1:PORT\n"
                "whose process is PID, at 120 ticks a second, and measures for SECONDS (20 unless told):\n"
                "the server's processor time and rooms per core, its memory per room, and the time\n"
                "from a tick played to its inputs reaching the partner.\n"
                "Start the server with a --max-per-address of at least twice ROOMS.\n"
                "With --echo BYTES --per-second N, it plays against an echo server (volley-echo-server):\n"
                "each player sends N messages a second of BYTES bytes and times their echoes.\n",
                kProgram, kUsage);
}

Request parseOptions(int argc, char** argv, Options& options) {
    if (asksForHelp(argc, argv)) return Request::Help;
    for (int i = 1; i + 1 < argc; i += 2) {
        struct Field {
            const char* name;
            std::uint64_t* value;
            std::uint64_t smallest, largest;
        } fields[] = {{"--port", &options.port, 1, 65535},
                      {"--pid", &options.pid, 1, 4194304},
                      {"--rooms", &options.rooms, 1, 20000},
                      {"--seconds", &options.seconds, 1, 3600},
                      {"--echo", &options.echoBytes, 1, 65536},
                      {"--per-second", &options.perSecond, 1, 10000}};
        bool known = false;
        for (Field& field : fields) {
            if (std::strcmp(argv[i], field.name) != 0) continue;
            known = true;
            if (!parseWholeNumber(argv[i + 1], field.smallest, field.largest, *field.value)) {
                char reason[96];
                std::snprintf(reason, sizeof reason, "takes a whole number from %llu to %llu",
                              static_cast<unsigned long long>(field.smallest),
                              static_cast<unsigned long long>(field.largest));
                refuseValue(kProgram, argv[i], argv[i + 1], reason);
                return Request::Refused;
            }
        }
        if (!known) {
            std::fprintf(stderr, "%s: unknown option %s\nusage: %s %s\n", kProgram, shownValue(argv[i]).c_str(),
                         kProgram, kUsage);
            return Request::Refused;
        }
    }
    if (argc % 2 == 0 || !options.port || !options.pid || !options.echoBytes != !options.perSecond) {
        std::fprintf(stderr, "usage: %s %s\n", kProgram, kUsage);
        return Request::Refused;
    }
    return Request::Run;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct ProcessorTime {
    double user = 0.0, system = 0.0;  // seconds
    double total() const { return user + system; }
};

// The process's user and system processor time so far.
ProcessorTime processorTime(std::uint64_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::stod(field);
        if (number == 15) system = std::stod(field);
    }
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    return {user / tick, system / tick};
}

// The process's resident memory, in kB.
long residentKilobytes(std::uint64_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Times counted by the tenth of a millisecond, the last slot for all above.
struct Histogram {
    std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(100001, 0);

    void add(double seconds) {
        const double tenths = std::max(0.0, seconds * 10000);
        ++slots[std::min<std::size_t>(static_cast<std::size_t>(tenths), slots.size() - 1)];
    }
    std::uint64_t count() const {
        std::uint64_t all = 0;
        for (std::uint64_t slot : slots) all += slot;
        return all;
    }
    // In milliseconds.
    double percentile(double fraction) const {
        const std::uint64_t rank = static_cast<std::uint64_t>(fraction * (count() - 1)) + 1;
        std::uint64_t seen = 0;
        for (std::size_t slot = 0; slot < slots.size(); ++slot) {
            seen += slots[slot];
            if (seen >= rank) return slot / 10.0;
        }
        return slots.size() / 10.0;
    }
};

// What a player sent to the server and had from it.
struct Traffic {
    std::uint64_t messagesOut = 0, bytesOut = 0, messagesIn = 0;
};

using online::MatchClient;
using online::MatchDriver;

struct LoadPlayer {
    LoadPlayer(LinkLoop& loop, std::uint32_t seed) : link(std::make_unique<ClientLink>(loop)), random(seed) {}

    // Connects and asks; a guest once its host's code is known.
    void start(std::uint16_t port, MatchClient::Request request, const online::RoomCode& code = {}) {
        driver = std::make_unique<MatchDriver>(request, code);
        link->connect("127.0.0.1", port);
    }

    // The link's news in, every tick due played, the messages out.
    void run(double now) {
        if (!driver) return;
        if (link->state() == ClientLink::State::Open) driver->linkOpened(now);
        while (link->receive(buffer)) {
            ++traffic.messagesIn;
            driver->received(buffer.data(), buffer.size(), now);
        }
        if (link->state() == ClientLink::State::Closed) driver->linkClosed(link->closeReason());
        while (driver->tickDue(now)) {
            // Keys held for a few ticks at a time, as a person's are.
            if (random() % 8 == 0) holding = static_cast<std::uint8_t>(random() & online::input::kFromPlayer);
            if (driver->tick(holding, now) == MatchClient::TickResult::Played) {
                playedAt[driver->client().session().ownLast() % kPlayedKept] = now;
            }
        }
        driver->sendWaiting([this](const std::vector<std::uint8_t>& message) {
            ++traffic.messagesOut;
            traffic.bytesOut += message.size();
            link->send(message);
        });
    }

    bool playing() const { return driver && driver->phase() == MatchClient::Phase::Playing; }
    bool ended() const { return driver && driver->phase() == MatchClient::Phase::Ended; }
    std::uint32_t ownTick() const { return driver ? driver->client().session().ownLast() : 0; }
    std::uint32_t partnerTick() const { return driver ? driver->client().session().partnerConfirmed() : 0; }

    std::unique_ptr<ClientLink> link;
    std::unique_ptr<MatchDriver> driver;
    std::mt19937 random;
    std::uint8_t holding = 0;
    std::vector<std::uint8_t> buffer;
    std::vector<double> playedAt = std::vector<double>(kPlayedKept, 0.0);
    std::uint32_t partnerSeen = 0;
    Traffic traffic;
};

// An echo server's player: messages of a fixed size at a fixed rate, each
// carrying the time it was sent, so its echo gives the round trip.
struct EchoPlayer {
    EchoPlayer(LinkLoop& loop, std::uint32_t seed, std::size_t bytes, double perSecond)
        : link(std::make_unique<ClientLink>(loop)),
          message(bytes, 0),
          period(1.0 / perSecond),
          // Spread over one period, as the matches' players are.
          phase(period * (seed % 1000) / 1000.0) {}

    // The echoes in, timed while measuring; the messages due out.
    void run(double now, Histogram* roundTrips) {
        if (link->state() != ClientLink::State::Open) return;
        if (nextSend == 0.0) nextSend = now + phase;
        while (link->receive(buffer)) {
            ++traffic.messagesIn;
            double sent = 0.0;
            if (roundTrips && buffer.size() >= sizeof sent) {
                std::memcpy(&sent, buffer.data(), sizeof sent);
                roundTrips->add(now - sent);
            }
        }
        // A stall's missed messages are dropped, as a match driver drops its ticks.
        if (now - nextSend > kLateDropped) nextSend = now;
        for (; nextSend <= now; nextSend += period) {
            if (message.size() >= sizeof now) std::memcpy(message.data(), &now, sizeof now);
            ++traffic.messagesOut;
            traffic.bytesOut += message.size();
            link->send(message);
        }
    }

    bool open() const { return link->state() == ClientLink::State::Open; }
    bool closed() const { return link->state() == ClientLink::State::Closed; }

    static constexpr double kLateDropped = 0.25;
    std::unique_ptr<ClientLink> link;
    std::vector<std::uint8_t> message;
    std::vector<std::uint8_t> buffer;
    double period, phase;
    double nextSend = 0.0;
    Traffic traffic;
};

// Every room opened and joined; the players in a match already play on, and
// so are heard by the server. False (said why) if they could not all be.
bool openMatches(LinkLoop& loop, std::vector<LoadPlayer>& players, std::uint16_t port,
                 std::chrono::steady_clock::time_point clock) {
    const std::size_t rooms = players.size() / 2;
    for (std::size_t room = 0; room < rooms; ++room) players[2 * room].start(port, MatchClient::Request::OpenRoom);
    const auto refused = [&](std::size_t i) {
        if (!players[i].ended()) return false;
        std::fprintf(stderr, "%s: player %zu: %s (the server's --max-per-address too low?)\n", kProgram, i,
                     players[i].driver->client().endSentence().c_str());
        return true;
    };
    std::size_t started = 0;
    while (started < players.size()) {
        if (seconds(clock) > kSetUpLimit) {
            std::fprintf(stderr, "%s: only %zu of %zu players in a match after %.0f s\n", kProgram, started,
                         players.size(), kSetUpLimit);
            return false;
        }
        loop.runFor(0.001);
        started = 0;
        const double now = seconds(clock);
        for (std::size_t room = 0; room < rooms; ++room) {
            LoadPlayer& host = players[2 * room];
            LoadPlayer& guest = players[2 * room + 1];
            host.run(now);
            guest.run(now);
            if (refused(2 * room) || refused(2 * room + 1)) return false;
            if (!guest.driver && host.driver->client().hasCode()) {
                guest.start(port, MatchClient::Request::JoinRoom, host.driver->client().code());
            }
            started += host.playing() + guest.playing();
        }
    }
    return true;
}

// Every echo player connected, sending as soon as it is.
bool openEchoes(LinkLoop& loop, std::vector<EchoPlayer>& players, std::uint16_t port,
                std::chrono::steady_clock::time_point clock) {
    for (EchoPlayer& player : players) player.link->connect("127.0.0.1", port);
    for (;;) {
        loop.runFor(0.001);
        std::size_t open = 0;
        for (EchoPlayer& player : players) {
            player.run(seconds(clock), nullptr);
            if (player.closed()) {
                std::fprintf(stderr, "%s: an echo player's link closed: %s\n", kProgram,
                             player.link->closeReason().c_str());
                return false;
            }
            open += player.open();
        }
        if (open == players.size()) return true;
        if (seconds(clock) > kSetUpLimit) {
            std::fprintf(stderr, "%s: only %zu of %zu echo players connected after %.0f s\n", kProgram, open,
                         players.size(), kSetUpLimit);
            return false;
        }
    }
}

// What the measured seconds saw.
struct Measure {
    ProcessorTime cpuStart, cpuEnd;
    double start = 0.0, wall = 0.0;
    Traffic trafficStart, traffic;
    std::uint64_t ticks = 0;  // matches only
    Histogram times;  // a tick's way to the partner, or an echo's round trip
};

Traffic sum(const Traffic& a, const Traffic& b) {
    return {a.messagesOut + b.messagesOut, a.bytesOut + b.bytesOut, a.messagesIn + b.messagesIn};
}

template <typename Player>
Traffic allTraffic(const std::vector<Player>& players) {
    Traffic all;
    for (const Player& player : players) all = sum(all, player.traffic);
    return all;
}

// Where the measured seconds start: the server's processor time and the
// players' traffic so far. True, for the caller's flag.
template <typename Players>
bool beginMeasure(Measure& measure, const Options& options, double now, const Players& players) {
    measure.cpuStart = processorTime(options.pid);
    measure.start = now;
    measure.trafficStart = allTraffic(players);
    return true;
}

// The match players' measured seconds, after one to settle: false if a
// player was refused.
bool measureMatches(LinkLoop& loop, std::vector<LoadPlayer>& players, const Options& options,
                    std::chrono::steady_clock::time_point clock, Measure& measure) {
    const double settle = seconds(clock) + 1.0;
    std::uint64_t ticksAtStart = 0;
    bool measuring = false;
    for (;;) {
        loop.poll();
        const double now = seconds(clock);
        if (!measuring && now >= settle) {
            measuring = beginMeasure(measure, options, now, players);
            for (const LoadPlayer& player : players) ticksAtStart += player.ownTick();
        }
        if (now >= settle + options.seconds) break;
        for (std::size_t i = 0; i < players.size(); ++i) {
            LoadPlayer& player = players[i];
            const LoadPlayer& partner = players[i ^ 1];
            player.run(now);
            if (player.ended()) {
                std::fprintf(stderr, "%s: player %zu: %s\n", kProgram, i,
                             player.driver->client().endSentence().c_str());
                return false;
            }
            for (; player.partnerSeen < player.partnerTick(); ++player.partnerSeen) {
                if (measuring) measure.times.add(now - partner.playedAt[(player.partnerSeen + 1) % kPlayedKept]);
            }
        }
    }
    measure.cpuEnd = processorTime(options.pid);
    measure.wall = seconds(clock) - measure.start;
    for (const LoadPlayer& player : players) measure.ticks += player.ownTick();
    measure.ticks -= ticksAtStart;
    measure.traffic = allTraffic(players);
    return true;
}

// The echo players' measured seconds, after one to settle.
bool measureEchoes(LinkLoop& loop, std::vector<EchoPlayer>& players, const Options& options,
                   std::chrono::steady_clock::time_point clock, Measure& measure) {
    const double settle = seconds(clock) + 1.0;
    bool measuring = false;
    for (;;) {
        loop.poll();
        const double now = seconds(clock);
        if (!measuring && now >= settle) measuring = beginMeasure(measure, options, now, players);
        if (now >= settle + options.seconds) break;
        for (EchoPlayer& player : players) {
            player.run(now, measuring ? &measure.times : nullptr);
            if (player.closed()) {
                std::fprintf(stderr, "%s: an echo player's link closed: %s\n", kProgram,
                             player.link->closeReason().c_str());
                return false;
            }
        }
    }
    measure.cpuEnd = processorTime(options.pid);
    measure.wall = seconds(clock) - measure.start;
    measure.traffic = allTraffic(players);
    return true;
}

// The figures both loads share: the server's processor time for the
// messages it read and wrote.
void printServerFigures(const Options& options, std::size_t players, const Measure& measure) {
    const double cpu = measure.cpuEnd.total() - measure.cpuStart.total();
    const double userCpu = measure.cpuEnd.user - measure.cpuStart.user;
    const double wall = measure.wall;
    const double core = cpu / wall;
    const double toServer = static_cast<double>(measure.traffic.messagesOut - measure.trafficStart.messagesOut);
    const double fromServer = static_cast<double>(measure.traffic.messagesIn - measure.trafficStart.messagesIn);
    const double bytesToServer = static_cast<double>(measure.traffic.bytesOut - measure.trafficStart.bytesOut);
    std::printf("rooms %llu, players %zu, measured %.1f s\n", static_cast<unsigned long long>(options.rooms),
                players, wall);
    std::printf("server processor time: %.3f s in %.1f s = %.1f %% of a core; rooms per core at this load: %.0f\n",
                cpu, wall, 100 * core, core > 0 ? options.rooms / core : 0.0);
    // On 127.0.0.1 the kernel's system time includes the receiving end's
    // TCP work for every message the server sends.
    std::printf("  of which in the server's own code and libraries (user time): %.3f s, %.1f %% of a core\n",
                userCpu, 100 * userCpu / wall);
    std::printf("messages a second: %.0f to the server, %.0f from it (%.1f and %.1f per player); "
                "%.1f bytes each to it\n",
                toServer / wall, fromServer / wall, toServer / wall / players, fromServer / wall / players,
                toServer > 0 ? bytesToServer / toServer : 0.0);
    std::printf("messages in and out per second of the server's processor time: %.0f\n",
                cpu > 0 ? (toServer + fromServer) / cpu : 0.0);
}

int runMatches(const Options& options) {
    const long memoryBefore = residentKilobytes(options.pid);
    LinkLoop loop;
    const auto port = static_cast<std::uint16_t>(options.port);
    std::vector<LoadPlayer> players;
    players.reserve(2 * options.rooms);
    for (std::size_t i = 0; i < 2 * options.rooms; ++i) players.emplace_back(loop, static_cast<std::uint32_t>(i + 1));
    const auto clock = std::chrono::steady_clock::now();
    if (!openMatches(loop, players, port, clock)) return 1;
    const long memoryFull = residentKilobytes(options.pid);
    Measure measure;
    if (!measureMatches(loop, players, options, clock, measure)) return 1;
    printServerFigures(options, players.size(), measure);
    std::printf("ticks per second per player: %.1f (120 asked)\n", measure.ticks / measure.wall / players.size());
    std::printf("server resident memory: %ld kB before, %ld kB with the rooms: %.1f kB per room\n", memoryBefore,
                memoryFull, static_cast<double>(memoryFull - memoryBefore) / options.rooms);
    if (measure.times.count()) {
        std::printf("a tick's inputs from player to partner (ms, this generator's loop included): "
                    "median %.1f, 99th percentile %.1f, over %llu ticks\n",
                    measure.times.percentile(0.5), measure.times.percentile(0.99),
                    static_cast<unsigned long long>(measure.times.count()));
    }
    return 0;
}

int runEchoes(const Options& options) {
    LinkLoop loop;
    std::vector<EchoPlayer> players;
    players.reserve(2 * options.rooms);
    for (std::size_t i = 0; i < 2 * options.rooms; ++i) {
        players.emplace_back(loop, static_cast<std::uint32_t>(i * 7919), options.echoBytes,
                             static_cast<double>(options.perSecond));
    }
    const auto clock = std::chrono::steady_clock::now();
    if (!openEchoes(loop, players, static_cast<std::uint16_t>(options.port), clock)) return 1;
    Measure measure;
    if (!measureEchoes(loop, players, options, clock, measure)) return 1;
    printServerFigures(options, players.size(), measure);
    if (measure.times.count()) {
        std::printf("an echo's round trip (ms, this generator's loop included): "
                    "median %.1f, 99th percentile %.1f, over %llu messages\n",
                    measure.times.percentile(0.5), measure.times.percentile(0.99),
                    static_cast<unsigned long long>(measure.times.count()));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int status = 0;
    if (doneReading(parseOptions(argc, argv, options), printHelp, status)) return status;
    return options.echoBytes ? runEchoes(options) : runMatches(options);
}

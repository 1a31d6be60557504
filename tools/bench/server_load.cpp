// The match server's load: ROOMS matches of two players each, every one a
// real match driver with its rollback session, as the game's, on the
// driver's 120 Hz clock of real time, holding keys from a seeded random
// source, all on this one thread. Measures, over SECONDS after
// the rooms are full, the server process's own processor time (from
// /proc/PID/stat) and so the rooms one core holds, its resident memory per
// room, and how long a tick's inputs take from the player who played it to
// its partner.
//   volley-server-load --port N --pid PID [--rooms N] [--seconds S]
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
const char* const kUsage = "--port N --pid PID [--rooms N] [--seconds S]";
constexpr double kSetUpLimit = 60.0;  // seconds to open every room
constexpr std::size_t kPlayedKept = 512;  // ticks of each player's play times kept

struct Options {
    std::uint64_t port = 0;
    std::uint64_t pid = 0;
    std::uint64_t rooms = 500;
    std::uint64_t seconds = 20;
};

void printHelp() {
    std::printf("usage: %s %s\n"
                "Plays ROOMS matches (500 unless told) against the volley-server at 127.0.0.1:PORT\n"
                "whose process is PID, at 120 ticks a second, and measures for SECONDS (20 unless told):\n"
                "the server's processor time and rooms per core, its memory per room, and the time\n"
                "from a tick played to its inputs reaching the partner.\n"
                "Start the server with a --max-per-address of at least twice ROOMS.\n",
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
                      {"--seconds", &options.seconds, 1, 3600}};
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
    if (argc % 2 == 0 || !options.port || !options.pid) {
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
        while (link->receive(buffer)) driver->received(buffer.data(), buffer.size(), now);
        if (link->state() == ClientLink::State::Closed) driver->linkClosed(link->closeReason());
        while (driver->tickDue(now)) {
            // Keys held for a few ticks at a time, as a person's are.
            if (random() % 8 == 0) holding = static_cast<std::uint8_t>(random() & online::input::kFromPlayer);
            if (driver->tick(holding, now) == MatchClient::TickResult::Played) {
                playedAt[driver->client().session().ownLast() % kPlayedKept] = now;
            }
        }
        driver->sendWaiting([this](const std::vector<std::uint8_t>& message) { link->send(message); });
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
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int status = 0;
    if (doneReading(parseOptions(argc, argv, options), printHelp, status)) return status;

    const long memoryBefore = residentKilobytes(options.pid);
    LinkLoop loop;
    const auto port = static_cast<std::uint16_t>(options.port);
    std::vector<LoadPlayer> players;
    players.reserve(2 * options.rooms);
    for (std::size_t i = 0; i < 2 * options.rooms; ++i) players.emplace_back(loop, static_cast<std::uint32_t>(i + 1));
    // Every room opened and joined before the measure starts; the players in
    // a match already play on, and so are heard by the server.
    const auto clock = std::chrono::steady_clock::now();
    for (std::size_t room = 0; room < options.rooms; ++room) players[2 * room].start(port, MatchClient::Request::OpenRoom);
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
            return 1;
        }
        loop.runFor(0.001);
        started = 0;
        const double now = seconds(clock);
        for (std::size_t room = 0; room < options.rooms; ++room) {
            LoadPlayer& host = players[2 * room];
            LoadPlayer& guest = players[2 * room + 1];
            host.run(now);
            guest.run(now);
            if (refused(2 * room) || refused(2 * room + 1)) return 1;
            if (!guest.driver && host.driver->client().hasCode()) {
                guest.start(port, MatchClient::Request::JoinRoom, host.driver->client().code());
            }
            started += host.playing() + guest.playing();
        }
    }
    const long memoryFull = residentKilobytes(options.pid);

    // Play: a second to settle, then the measured seconds.
    const double settle = seconds(clock) + 1.0;
    std::vector<std::uint64_t> oneWay(100001, 0);  // by 0.1 ms, the last slot for all above
    ProcessorTime cpuStart;
    double measureStart = 0.0;
    std::uint64_t ticksAtStart = 0;
    bool measuring = false;
    for (;;) {
        loop.poll();
        const double now = seconds(clock);
        if (!measuring && now >= settle) {
            measuring = true;
            cpuStart = processorTime(options.pid);
            measureStart = now;
            for (const LoadPlayer& player : players) ticksAtStart += player.ownTick();
        }
        if (now >= settle + options.seconds) break;
        for (std::size_t i = 0; i < players.size(); ++i) {
            LoadPlayer& player = players[i];
            const LoadPlayer& partner = players[i ^ 1];
            player.run(now);
            if (refused(i)) return 1;
            for (; player.partnerSeen < player.partnerTick(); ++player.partnerSeen) {
                if (!measuring) continue;
                const double took = now - partner.playedAt[(player.partnerSeen + 1) % kPlayedKept];
                ++oneWay[std::min<std::size_t>(static_cast<std::size_t>(took * 10000), oneWay.size() - 1)];
            }
        }
    }
    const ProcessorTime cpuEnd = processorTime(options.pid);
    const double cpu = cpuEnd.total() - cpuStart.total();
    const double userCpu = cpuEnd.user - cpuStart.user;
    const double wall = seconds(clock) - measureStart;
    std::uint64_t ticks = 0;
    for (const LoadPlayer& player : players) ticks += player.ownTick();
    ticks -= ticksAtStart;

    std::uint64_t count = 0;
    for (std::uint64_t slot : oneWay) count += slot;
    auto percentile = [&](double fraction) {
        const std::uint64_t rank = static_cast<std::uint64_t>(fraction * (count - 1)) + 1;
        std::uint64_t seen = 0;
        for (std::size_t slot = 0; slot < oneWay.size(); ++slot) {
            seen += oneWay[slot];
            if (seen >= rank) return slot / 10.0;
        }
        return oneWay.size() / 10.0;
    };
    const double core = cpu / wall;
    std::printf("rooms %llu, players %zu, measured %.1f s\n", static_cast<unsigned long long>(options.rooms),
                players.size(), wall);
    std::printf("ticks per second per player: %.1f (120 asked)\n", ticks / wall / players.size());
    std::printf("server processor time: %.3f s in %.1f s = %.1f %% of a core; rooms per core at this load: %.0f\n",
                cpu, wall, 100 * core, core > 0 ? options.rooms / core : 0.0);
    // On 127.0.0.1 the kernel's system time includes the receiving end's
    // TCP work for every message the server sends.
    std::printf("  of which in the server's own code and libraries (user time): %.3f s, %.1f %% of a core\n",
                userCpu, 100 * userCpu / wall);
    std::printf("server resident memory: %ld kB before, %ld kB with the rooms: %.1f kB per room\n", memoryBefore,
                memoryFull, static_cast<double>(memoryFull - memoryBefore) / options.rooms);
    if (count) {
        std::printf("a tick's inputs from player to partner (ms, this generator's loop included): "
                    "median %.1f, 99th percentile %.1f, over %llu ticks\n",
                    percentile(0.5), percentile(0.99), static_cast<unsigned long long>(count));
    }
    return 0;
}

// The match server's load: ROOMS matches of two scripted players each, every
// player at 120 ticks a second of real time, its inputs every other tick and
// a checksum every 120, all on this one thread. Measures, over SECONDS after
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
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/command_line.h"
#include "server/scripted_player.h"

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

struct LoadPlayer {
    std::unique_ptr<ScriptedPlayer> script;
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
    std::vector<LoadPlayer> players(2 * options.rooms);
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].script = std::make_unique<ScriptedPlayer>(loop, port, static_cast<std::uint32_t>(i + 1));
    }
    // Every room opened and joined before the clock starts.
    const auto setUp = std::chrono::steady_clock::now();
    for (std::size_t room = 0; room < options.rooms; ++room) players[2 * room].script->openRoom();
    std::size_t started = 0;
    std::vector<bool> joined(options.rooms, false);
    double lastKeepAlive = 0.0;
    while (started < players.size()) {
        // Players already in a match say so while the others join: the
        // server takes a second's silence for a player gone.
        if (seconds(setUp) > lastKeepAlive + 0.2) {
            lastKeepAlive = seconds(setUp);
            for (LoadPlayer& player : players) {
                if (player.script->started) player.script->sendInputs();
            }
        }
        if (seconds(setUp) > kSetUpLimit) {
            std::fprintf(stderr, "%s: only %zu of %zu players in a match after %.0f s\n", kProgram, started,
                         players.size(), kSetUpLimit);
            return 1;
        }
        loop.runFor(0.001);
        started = 0;
        for (std::size_t room = 0; room < options.rooms; ++room) {
            ScriptedPlayer& host = *players[2 * room].script;
            host.step(0);
            players[2 * room + 1].script->step(0);
            if (host.refused || players[2 * room + 1].script->refused) {
                std::fprintf(stderr, "%s: the server refused a player (reason %d): raise its --max-per-address?\n",
                             kProgram, static_cast<int>(host.refused ? host.refusal : players[2 * room + 1].script->refusal));
                return 1;
            }
            if (!joined[room] && host.code[0]) {
                players[2 * room + 1].script->join(host.code);
                joined[room] = true;
            }
            started += host.started + players[2 * room + 1].script->started;
        }
    }
    const long memoryFull = residentKilobytes(options.pid);

    // Play: a second to settle, then the measured seconds.
    const double settle = 1.0;
    const auto clock = std::chrono::steady_clock::now();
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
            for (const LoadPlayer& player : players) ticksAtStart += player.script->ownTick();
        }
        if (now >= settle + options.seconds) break;
        const auto due = static_cast<std::uint32_t>(now * 120);
        for (std::size_t i = 0; i < players.size(); ++i) {
            LoadPlayer& player = players[i];
            const LoadPlayer& partner = players[i ^ 1];
            ScriptedPlayer& script = *player.script;
            while (script.step(due)) player.playedAt[script.ownTick() % kPlayedKept] = now;
            if (script.refused) {
                std::fprintf(stderr, "%s: player %zu refused (reason %d)\n", kProgram, i, static_cast<int>(script.refusal));
                return 1;
            }
            for (; player.partnerSeen < script.partnerTick(); ++player.partnerSeen) {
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
    for (const LoadPlayer& player : players) ticks += player.script->ownTick();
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

// volley-player: one side of an online match on a volley-server, with no
// window, for the tests and the benchmarks. The match driver's 120 Hz clock
// (or K times faster) ticks the match; the WebSocket is polled between ticks.
//   volley-player ADDRESS (--open | --join CODE [--token TOKEN] | --quick) [--ca FILE]
//                 [--script FILE | --computer] [--ticks N] [--speed K] [--trace FILE]
//                 [--leave-at TICK] [--timeout SECONDS]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "net/client_link.h"
#include "cli/output_files.h"
#include "core/fade_rate.h"
#include "core/tick_rate.h"
#include "online/match_driver.h"
#include "online/side_keys.h"
#include "player/input_delay.h"
#include "player/player_options.h"
#include "replay/replay_script.h"
#include "replay/script_ticks.h"
#include "world/snapshot.h"

namespace {

const char* const kProgram = "volley-player";
// The longest wait between two looks at the socket.
const double kLongestWait = 0.002;

using online::MatchClient;
using online::MatchDriver;
using Clock = std::chrono::steady_clock;

// The script's inputs for our side, one a tick; 2 (after a message) when it
// cannot be read.
int readScript(const char* path, std::vector<std::uint8_t>& inputs) {
    // Opened read-only. Every way out of the loop closes it, and only a clean end with no read
    // error counts as success.
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::fprintf(stderr, "%s: --script %s: %s\n", kProgram, path, std::strerror(errno));
        return 2;
    }
    ScriptTicks ticks(fd);
    for (;;) {
        const ScriptTicks::Next next = ticks.next();
        if (next == ScriptTicks::Next::Tick) {
            // Each script tick becomes one input byte, built from the keys that tick holds.
            inputs.push_back(online::inputFromKeys([&ticks](int code) { return ticks.keys().isDown(code); }));
            continue;
        }
        close(fd);
        if (next == ScriptTicks::Next::End && ticks.readError() == 0) return 0;
        std::fprintf(stderr, "%s: --script %s: line %ld cannot be read: %s\n", kProgram, path,
                     ticks.line().number, quoteScriptLine(ticks.line().text).c_str());
        return 2;
    }
}

class HeadlessPlayer {
public:
    HeadlessPlayer(const PlayerOptions& options, LinkTarget target, std::vector<std::uint8_t> script,
                   std::FILE* trace)
        : options(options),
          target(std::move(target)),
          script(std::move(script)),
          trace(trace),
          driver(options.request, options.code, options.token) {
        // A --ticks of 0 leaves the driver with no stop tick.
        if (options.ticks) driver.stopAt(options.ticks);
        driver.setClockSpeed(options.speed);
    }

    // Each pass polls the socket, takes what arrived, plays a tick when one is due, sends what
    // waits and writes the trace. It then either ends or waits until the next tick, at most 2 ms.
    int run() {
        openLink();
        start = Clock::now();
        for (;;) {
            loop.poll();
            takeNews();
            const double now = gameNow();
            if (driver.tickDue(now)) playTick(now);
            sendWaiting();
            writeTrace();
            if (const int status = finished(); status >= 0) return status;
            wait();
        }
    }

private:
    // A new link at the match's own target; the last one, if any, let go.
    void openLink() {
        // The new ClientLink is made before the old one is released by the assignment, and aims at
        // the path the driver names at this point.
        target.path = driver.linkPath();
        link = std::make_unique<ClientLink>(loop);
        link->connect(target);
    }

    double gameNow() const {
        // Game time is the wall time since run began times the speed: at speed 2, 1.5 s of wall
        // time is 3 game seconds.
        return std::chrono::duration<double>(Clock::now() - start).count() * options.speed;
    }

    void takeNews() {
        // Order matters: the open is reported first, then every waiting message, then a request
        // for a new link. Only then is a close checked, on the link current after any replacement.
        if (link->state() == ClientLink::State::Open) driver.linkOpened(gameNow());
        while (link->receive(buffer)) driver.received(buffer.data(), buffer.size(), gameNow());
        if (driver.takeNewLink()) openLink();
        if (link->state() == ClientLink::State::Closed) driver.linkClosed(link->closeReason());
        const MatchClient& client = driver.client();
        const MatchDriver::News news = driver.takeNews();
        // Each item of news prints one line, flushed at once so a reader of stdout sees it as it
        // happens.
        if (news.code) std::printf("room %s\n", online::roomCodeText(client.code()).c_str());
        if (news.playing) {
            std::printf("token %016" PRIx64 "\n", client.returnToken());
            std::printf("playing %s from tick %" PRIu32 "\n",
                        client.session().side() == online::Side::Left ? "left" : "right", client.session().tick());
        }
        if (news.partnerGone || news.partnerBack) {
            std::printf("partner %s at tick %" PRIu32 "\n", news.partnerGone ? "gone" : "back",
                        client.session().tick());
        }
        std::fflush(stdout);
    }

    std::uint8_t nextInput() {
        if (options.computer) return driver.computerInput();
        // Past the script's end, and with no script at all, the input is 0: no key held.
        return scriptAt < script.size() ? script[scriptAt++] : 0;
    }

    void playTick(double now) {
        const MatchClient& client = driver.client();
        const bool playing = client.phase() == MatchClient::Phase::Playing;
        // Outside play the input is 0 and the script does not advance, so its first entry goes to
        // the first playing tick.
        const std::uint8_t input = playing ? nextInput() : 0;
        // Read before driver.tick, so it tells whether play was frozen before this tick, as
        // InputDelay expects.
        const bool frozen = client.session().game().pauseTimer > 0.0;
        if (driver.tick(input, now) == MatchClient::TickResult::Played) {
            const online::RollbackSession& session = client.session();
            // The input measured is the one the session holds for its current tick, taken after
            // the tick played.
            delay.played(session.tick(), session.ownInput(session.tick()), frozen, session.game(), session.side());
        }
        // Leaving is announced once, at the first playing tick at or past --leave-at; 0 means
        // never.
        if (options.leaveAt && playing && client.session().tick() >= options.leaveAt && !leaving) {
            std::printf("left at tick %" PRIu32 "\n", client.session().tick());
            std::fflush(stdout);
            leaving = true;
        }
    }

    void sendWaiting() {
        driver.sendWaiting([this](const std::vector<std::uint8_t>& message) { link->send(message); });
    }

    // Every tick whose inputs both sides know, as volley-replay --trace
    // writes it (the screen's fade rate is the starting one: no screen here).
    void writeTrace() {
        // Only during play. traced counts the ticks written, and every tick up to confirmedTick is
        // written, one line each, in order.
        if (!trace || driver.phase() != MatchClient::Phase::Playing) return;
        const online::RollbackSession& session = driver.client().session();
        for (; traced < session.confirmedTick(); ++traced) {
            const Game* state = session.stateAt(traced + 1);
            // A tick with no stored state is skipped for good, since traced moves past it all the
            // same.
            if (!state) continue;
            line.clear();
            formatter.append(line, traced + 1, *state, kStartingFadeRate);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), trace);
        }
    }

    // The exit status once the run is over, or -1.
    int finished() {
        const MatchClient& client = driver.client();
        // Leaving is checked first, so it wins over a settled match. The link closes without
        // driver.leave or stats, and the loop runs 0.2 s more.
        if (leaving) {
            link->close();
            loop.runFor(0.2);
            return 0;
        }
        // A settled match prints its final tick and the game's checksum, then leaves. The leave is
        // sent before the link closes, and the loop runs 0.5 s before the stats.
        if (client.settled()) {
            const online::RollbackSession& session = client.session();
            std::printf("final %" PRIu32 " %016" PRIx64 "\n", session.tick(), snapshotChecksum(session.game()));
            std::fflush(stdout);
            driver.leave();
            sendWaiting();
            link->close();
            loop.runFor(0.5);
            printStats();
            return 0;
        }
        // A match that ended without settling exits 1, with the client's reason.
        if (client.phase() == MatchClient::Phase::Ended) {
            std::fprintf(stderr, "%s: the match ended: %s\n", kProgram, client.endSentence().c_str());
            printStats();
            return 1;
        }
        // The timeout counts wall seconds, not game seconds, so --speed does not stretch it.
        if (std::chrono::duration<double>(Clock::now() - start).count() > options.timeout) {
            std::fprintf(stderr, "%s: no end after %.0f s (at tick %" PRIu32 ", the partner's confirmed to %" PRIu32
                                 ", ours held to %" PRIu32 ")\n",
                         kProgram, options.timeout, client.session().tick(), client.session().partnerConfirmed(),
                         client.session().acked());
            printStats();
            return 1;
        }
        return -1;
    }

    void wait() {
        // Time to the next tick, in game seconds, over the speed gives wall seconds, clamped to 0
        // to 2 ms. At speed 4, 0.008 game seconds is a 2 ms wait.
        const double untilTick = driver.untilNextTick(gameNow()) / options.speed;
        const double seconds = std::min(std::max(untilTick, 0.0), kLongestWait);
        if (seconds <= 0.0) return;
        const Clock::time_point before = Clock::now();
        loop.runFor(seconds);
        // The loop returns early when it has nothing to wait for.
        const double waited = std::chrono::duration<double>(Clock::now() - before).count();
        // Sleeps out the rest, so a pass never begins before its wait is over.
        if (waited < seconds) std::this_thread::sleep_for(std::chrono::duration<double>(seconds - waited));
    }

    void printStats() const {
        const MatchClient& client = driver.client();
        const online::RollbackSession::Counts& counts = client.session().counts();
        std::fprintf(stderr,
                     "%s: ticks %" PRIu32 " played %" PRIu64 " rollbacks %" PRIu64 " replayed %" PRIu64
                     " deepest %" PRIu32 " holds %" PRIu64 " skipped %" PRIu64 " resyncs %" PRIu64
                     " round-trip-ms %.1f input-delay-ticks max %" PRIu32 " mean %.3f over %" PRIu64 " presses; %s\n",
                     kProgram, client.session().tick(), counts.ticksPlayed, counts.rollbacks, counts.ticksReplayed,
                     counts.deepestRollback, counts.holds, client.timeSync().skipped(), counts.resyncs,
                     client.roundTrip() * 1000.0, delay.longest(), delay.mean(), delay.measured(),
                     trafficWords(client).c_str());
    }

    // The traffic per second of play; with no tick played (refused before the
    // match), the counts themselves, since there is no second to share them over.
    static std::string trafficWords(const MatchClient& client) {
        const MatchClient::Traffic& traffic = client.traffic();
        char words[160];
        if (client.session().tick() == 0) {
            std::snprintf(words, sizeof words,
                          "no tick played: messages out %" PRIu64 " in %" PRIu64 ", bytes out %" PRIu64 " in %" PRIu64,
                          traffic.messagesOut, traffic.messagesIn, traffic.bytesOut, traffic.bytesIn);
            return words;
        }
        // Seconds of play come from ticks: 1200 ticks at 120 a second are 10 s, so 240 messages
        // out print as 24.0.
        const double seconds = static_cast<double>(client.session().tick()) / kTicksPerSecond;
        std::snprintf(words, sizeof words,
                      "per second of play: messages out %.1f in %.1f, bytes out %.0f in %.0f",
                      traffic.messagesOut / seconds, traffic.messagesIn / seconds, traffic.bytesOut / seconds,
                      traffic.bytesIn / seconds);
        return words;
    }

    // A reference: the options must outlive the player, as main's do.
    const PlayerOptions& options;
    LinkTarget target;
    std::vector<std::uint8_t> script;
    std::size_t scriptAt = 0;
    // Not owned: main closes it after run returns.
    std::FILE* trace;
    // Declared before link, so the link, built on this loop, is destroyed first.
    LinkLoop loop;
    std::unique_ptr<ClientLink> link;
    MatchDriver driver;
    InputDelay delay;
    TraceFormatter formatter;
    std::string line;
    std::uint32_t traced = 0;  // the last tick written to the trace
    std::vector<std::uint8_t> buffer;
    Clock::time_point start;
    bool leaving = false;
};

// Where the link goes: its trust for wss:// (the --ca file read before any
// connection: 2, a command line not taken) and the server's name looked up
// (1, not found). 0 when found; otherwise after a message.
int findServer(const PlayerOptions& options, LinkTarget& target) {
    std::string problem;
    target.name = options.server.host;
    target.port = options.server.port;
    // The CA file is loaded only for a secure server and before the lookup; with no --ca an empty
    // path is passed.
    if (options.server.secure && !(target.trust = LinkTrust::load(options.caPath ? options.caPath : "", problem))) {
        std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
        return 2;
    }
    // A failed lookup exits 1, whereas a failed trust load exits 2.
    if (!lookUpServer(options.server.host, options.server.port, target.addresses, problem)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PlayerOptions options;
    int status = 0;
    if (doneReading(parsePlayerOptions(argc, argv, options), printPlayerHelp, status)) return status;
    LinkTarget target;
    if (const int found = findServer(options, target); found != 0) return found;
    std::vector<std::uint8_t> script;
    // readScript has already printed why, so only the status is returned.
    if (options.scriptPath && readScript(options.scriptPath, script) != 0) return 2;
    std::FILE* trace = nullptr;
    // The trace is opened before the match starts, so a path that cannot be written refuses the
    // run at once.
    if (options.tracePath && !(trace = openForWriting(options.tracePath))) {
        refuseValue(kProgram, "--trace", options.tracePath, openFailureReason(errno).c_str());
        return 2;
    }
    status = HeadlessPlayer(options, std::move(target), std::move(script), trace).run();
    // A trace that fails to close turns even a successful run into status 1.
    if (trace && std::fclose(trace) != 0) {
        std::fprintf(stderr, "%s: cannot write the trace to %s\n", kProgram, options.tracePath);
        return 1;
    }
    return status;
}

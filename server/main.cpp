// The match server for online play: rooms, quick match, the players' inputs
// relayed with acknowledgements, and the page's files, on one port.
//   volley-server [--listen ADDRESS] [--port N] [--page DIR] [--record DIR]
//                 [--stats-every SECONDS] [--max-rooms N] [--max-per-address N] [--speed K]
//                 [--gone-after SECONDS] [--shard N] [--behind-proxy]
// Its command line (program_options), the referee's world (game_world) and
// the server, put together.
#include <cstdio>
#include <memory>
#include <string>

#include "core/data_files.h"
#include "server/game_world.h"
#include "server/program_options.h"
#include "server/server.h"

namespace {

void printCounters(const Server& server) {
    const DwellTimes dwell = server.dwellTimes();
    std::printf("%s: %s message-time-us p50=%.0f p99=%.0f max=%.0f over %llu\n", kServerProgram,
                server.counters().line().c_str(), dwell.p50 * 1e6, dwell.p99 * 1e6, dwell.max * 1e6,
                static_cast<unsigned long long>(dwell.count));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    ServerProgramOptions options;
    int status = 0;
    if (doneReading(parseServerOptions(argc, argv, options), printServerHelp, status)) return status;

    // The referee plays the game itself, with the ball of the picture in the
    // folder it runs in, and sends each match its opening state: both players
    // play that ball, whatever their own files.
    std::string ballProblem;
    const double ballRadius = matchBallRadius(kBallFile, ballProblem);
    if (!ballProblem.empty()) {
        std::fprintf(stderr, "%s: %s: the matches use the game's own ball, of radius %.0f\n", kServerProgram,
                     ballProblem.c_str(), ballRadius);
    }
    Server server(options.server, [ballRadius] { return std::make_unique<GameWorld>(ballRadius); });
    std::string problem;
    if (!server.start(problem)) {
        std::fprintf(stderr, "%s: %s\n", kServerProgram, problem.c_str());
        return 1;
    }
    // Its address alone as the first line, as the page's own server prints it.
    std::printf("http://%s:%u/\n", options.server.listen.c_str(), server.port());
    std::fflush(stdout);

    if (options.statsEvery) {
        server.repeat(static_cast<double>(options.statsEvery), [&server] { printCounters(server); });
    }
    server.stopOnTerminationSignals();
    server.run();
    printCounters(server);
    return 0;
}

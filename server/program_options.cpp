/*
 * Reads volley-server's command line into ServerProgramOptions and prints its help. Arguments are
 * taken as option–value pairs, and the one flag, --behind-proxy, stands alone. Each value is
 * checked against its range before it is stored. The first bad argument stops parsing with a
 * refusal that names the option, the value and the reason, and any options read before it stay
 * set.
 */
#include "server/program_options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/output_files.h"
#include "online/room_code.h"

namespace {

const char* const kProgram = kServerProgram;
// This is the same usage that printServerHelp shows, so a refusal and the help text show the same
// synopsis.
const char* const kUsage =
    "[--listen ADDRESS] [--port N] [--page DIR] [--record DIR] [--stats-every SECONDS]\n"
    "       [--max-rooms N] [--max-per-address N] [--speed K] [--gone-after SECONDS]\n"
    "       [--shard N] [--behind-proxy]";

}  // namespace

void printServerHelp() {
    std::printf(
        "usage: %s %s\n"
        "Holds rooms for online matches and relays the players' inputs between them,\n"
        "and serves the page's files, WebSockets and files on one port.\n"
        "  --listen ADDRESS       the address to listen on (127.0.0.1 unless told: this\n"
        "                         machine only; 0.0.0.0 opens it to every network the\n"
        "                         machine is on)\n"
        "  --port N               the port, 0 to 65535 (8000 unless told; 0: any free port)\n"
        "  --page DIR             serve the page's files from DIR (none unless told)\n"
        "  --record DIR           write each match's inputs to DIR as a volley-replay script\n"
        "  --stats-every SECONDS  print the counters every SECONDS seconds\n"
        "  --max-rooms N          rooms held at once (5000 unless told)\n"
        "  --max-per-address N    players from one address, an IPv6 /64 or this machine\n"
        "                         (16 unless told), and 8 more for the page's files\n"
        "  --speed K              for players whose clocks run K times faster than real\n"
        "                         time (tests): K times the messages a second, and\n"
        "                         matches' clocks K times faster (1 to 100; 1 unless\n"
        "                         told)\n"
        "  --gone-after SECONDS   a player silent this long in a match is gone: the\n"
        "                         computer takes its side (1 unless told; 1 to 60)\n"
        "  --shard N              every room code this server opens starts with the\n"
        "                         code alphabet's symbol N (0 to 30: 0 is 2, 30 is Z),\n"
        "                         so a front can send a code to its server by that symbol\n"
        "  --behind-proxy         a connection from this machine is a front's (nginx): a\n"
        "                         player's address is the last one of its upgrade\n"
        "                         request's X-Forwarded-For; from elsewhere, the header\n"
        "                         is ignored\n"
        "  --help                 print this and exit\n"
        "GET /metrics answers the counters, rooms, players and messages' time in the\n"
        "server in Prometheus's text format.\n"
        "The counters are printed again when the server stops (SIGINT or SIGTERM).\n",
        kProgram, kUsage);
}

namespace {

// Refusals built from the program's name and usage, shared by every error that parseServerOptions
// returns.
const Refusals kRefusals{kProgram, kUsage};

}  // namespace

Request parseServerOptions(int argc, char** argv, ServerProgramOptions& options) {
    // A request for help wins over everything else, so a bad option elsewhere on the line does not
    // stop the help from printing.
    if (asksForHelp(argc, argv)) return Request::Help;
    // The step of 2 passes over each option and its value. With "--port 9000 --behind-proxy
    // --shard 3", i is 1, then 3, and the flag's --i turns the next step into 4, where --shard is
    // read.
    for (int i = 1; i < argc; i += 2) {
        const char* option = argv[i];
        // The one option with no value.
        if (std::strcmp(option, "--behind-proxy") == 0) {
            options.server.behindProxy = true;
            // The flag has no value to skip, so this step back cancels one of the loop's two.
            --i;
            continue;
        }
        // The last argument has no value after it. If it starts with "--" it is refused as an
        // option missing its value; otherwise it is a stray word, refused as an unknown option.
        if (i + 1 == argc) {
            return std::strncmp(option, "--", 2) == 0 ? kRefusals.usageError("no value after", option)
                                                      : kRefusals.usageError("unknown option", shownValue(option).c_str());
        }
        const char* value = argv[i + 1];
        std::uint64_t number = 0;
        if (std::strcmp(option, "--listen") == 0) {
            options.server.listen = value;
        } else if (std::strcmp(option, "--port") == 0) {
            // Each numeric option is checked against its own range before it is stored, so a
            // refused value never reaches the options.
            if (!parseWholeNumber(value, 0, 65535, number)) return kRefusals.refuse(option, value, "a port is a whole number from 0 to 65535");
            options.server.port = static_cast<std::uint16_t>(number);
        } else if (std::strcmp(option, "--page") == 0) {
            options.server.pageFolder = value;
        } else if (std::strcmp(option, "--record") == 0) {
            const std::string problem = outputFolderProblem(value);
            if (!problem.empty()) return kRefusals.refuse(option, value, problem.c_str());
            // The folder is checked here, at startup, with outputFolderProblem, so that a folder
            // that cannot be written is refused before any match tries to record into it.
            options.server.recordFolder = value;
        } else if (std::strcmp(option, "--stats-every") == 0) {
            if (!parseWholeNumber(value, 1, 86400, number)) return kRefusals.refuse(option, value, "takes a whole number of seconds from 1 to 86400");
            options.statsEvery = number;
        } else if (std::strcmp(option, "--max-rooms") == 0) {
            if (!parseWholeNumber(value, 1, 1000000, number)) return kRefusals.refuse(option, value, "takes a whole number from 1 to 1000000");
            options.server.limits.rooms = number;
        } else if (std::strcmp(option, "--max-per-address") == 0) {
            if (!parseWholeNumber(value, 1, 1000000, number)) return kRefusals.refuse(option, value, "takes a whole number from 1 to 1000000");
            options.server.limits.connectionsPerAddress = number;
        } else if (std::strcmp(option, "--speed") == 0) {
            if (!parseWholeNumber(value, 1, 100, number)) return kRefusals.refuse(option, value, "takes a whole number from 1 to 100");
            // The scaling itself is Limits::runFaster's. This step only passes K on as a double.
            options.server.limits.runFaster(static_cast<double>(number));
        } else if (std::strcmp(option, "--gone-after") == 0) {
            if (!parseWholeNumber(value, 1, 60, number)) return kRefusals.refuse(option, value, "takes a whole number of seconds from 1 to 60");
            // An option given twice keeps its last value, since every branch simply assigns.
            options.server.limits.silentInMatch = static_cast<double>(number);
        } else if (std::strcmp(option, "--shard") == 0) {
            // The range follows online::kRoomCodeShards, so the refusal and the accepted values
            // stay in step with the room code's alphabet.
            if (!parseWholeNumber(value, 0, online::kRoomCodeShards - 1, number)) {
                const std::string reason = "a shard is a whole number from 0 to " +
                                           std::to_string(online::kRoomCodeShards - 1) +
                                           ", one for each symbol a room code can start with";
                return kRefusals.refuse(option, value, reason.c_str());
            }
            options.server.shard = static_cast<std::size_t>(number);
        } else {
            // A word in an option's place that matches no option is refused, even when a value
            // follows it.
            return kRefusals.usageError("unknown option", shownValue(option).c_str());
        }
    }
    return Request::Run;
}

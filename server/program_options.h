#pragma once

#include <cstdint>

#include "cli/command_line.h"
#include "server/server.h"

// volley-server's command line: every value checked, a wrong one refused
// with its reason (status 2).
inline constexpr const char* kServerProgram = "volley-server";

struct ServerProgramOptions {
    ServerOptions server;
    std::uint64_t statsEvery = 0;  // seconds; 0: no stats lines
};

void printServerHelp();

Request parseServerOptions(int argc, char** argv, ServerProgramOptions& options);

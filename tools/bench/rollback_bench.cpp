// What a rollback costs: a session that has played the whole window (30
// ticks) on a prediction the partner's first input proves wrong restores the
// snapshot before it and plays all 30 ticks again. Timed in batches (each
// rollback needs a session of its own, copied outside the timing); prints the
// median, the 99th percentile and the fastest per rollback in microseconds.
// The same source runs natively and in WebAssembly under Node.
//   volley-rollback-bench [BATCHES]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cli/command_line.h"
#include "online/rollback_session.h"

namespace {

const char* const kProgram = "volley-rollback-bench";
const int kPerBatch = 64;

void printHelp() {
    std::printf("usage: %s [BATCHES]\n"
                "Times rollbacks of %u ticks in BATCHES batches of %d (200 unless told, 1 to 100000).\n",
                kProgram, online::RollbackSession::kWindow, kPerBatch);
}

// A session a whole window ahead of the partner's confirmed inputs, every
// tick played on the prediction "nothing held", with keys of its own.
online::RollbackSession fullWindow() {
    online::RollbackSession session;
    session.start(online::Side::Left, Game(20.0), 0, nullptr, 0);
    for (std::uint32_t t = 1; session.advance(static_cast<std::uint8_t>(t % 7 < 3 ? 2 : 4)); ++t) {
    }
    return session;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t batches = 200;
    if (argc > 1 && isHelpOption(argv[1])) {
        printHelp();
        return 0;
    }
    if (argc > 2 || (argc == 2 && !parseWholeNumber(argv[1], 1, 100000, batches))) {
        if (argc == 2) refuseValue(kProgram, "BATCHES", argv[1], "a whole number from 1 to 100000");
        else std::fprintf(stderr, "usage: %s [BATCHES]\n", kProgram);
        return 2;
    }
    const online::RollbackSession prepared = fullWindow();
    const std::vector<std::uint8_t> jumps(online::RollbackSession::kWindow, online::input::kJump);
    std::vector<online::RollbackSession> sessions(kPerBatch, prepared);
    std::vector<double> micros;
    std::uint64_t check = 0;
    for (std::uint64_t batch = 0; batch < batches; ++batch) {
        std::fill(sessions.begin(), sessions.end(), prepared);
        const auto start = std::chrono::steady_clock::now();
        for (online::RollbackSession& session : sessions) session.confirmPartner(1, jumps.data(), jumps.size());
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count() / kPerBatch);
        for (const online::RollbackSession& session : sessions) {
            if (session.counts().lastRollback != online::RollbackSession::kWindow) {
                std::fprintf(stderr, "%s: a rollback of %u ticks, not %u\n", kProgram,
                             session.counts().lastRollback, online::RollbackSession::kWindow);
                return 1;
            }
            check += session.counts().ticksReplayed;
        }
    }
    std::sort(micros.begin(), micros.end());
    std::printf("rollback of %u ticks (restore and play again), us: median %.2f p99 %.2f fastest %.2f over %zu batches of %d (%llu ticks replayed)\n",
                online::RollbackSession::kWindow, micros[micros.size() / 2],
                micros[std::min(micros.size() - 1, micros.size() * 99 / 100)], micros.front(), micros.size(),
                kPerBatch, static_cast<unsigned long long>(check));
    return 0;
}

// What the world as a value costs, for rollback: a copy of the whole state
// (a snapshot, and a restore), its checksum, its encoding and decoding, and
// one tick of the world's part, computer against computer. Links the world
// alone.
//   volley-state-bench [--benchmark_...]   (Google Benchmark's options)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/tick_rate.h"
#include "world/play_tick.h"
#include "world/snapshot.h"

namespace {

const double kBallRadius = 20.0;

// A world in mid-rally with as many hit words alive as a game can hold at
// once (19): the most a snapshot ever carries.
Game busyWorld() {
    Game world(kBallRadius);
    world.leftComputer = world.rightComputer = true;
    KeyList keyList;
    for (int tick = 0; tick < 6000; ++tick) playTick(world, PlayKeys{}, kTickSeconds, keyList);
    while (world.words.size() < 19) world.words.push_back(HitWord(300, 200, world.wordDraws));
    return world;
}

void CopyTheWorld(benchmark::State& state) {
    const Game world = busyWorld();
    Game copy(kBallRadius);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&world);
        copy = world;
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = sizeof(Game);
}
BENCHMARK(CopyTheWorld);

void ChecksumTheWorld(benchmark::State& state) {
    const Game world = busyWorld();
    for (auto _ : state) benchmark::DoNotOptimize(snapshotChecksum(world));
}
BENCHMARK(ChecksumTheWorld);

void EncodeTheWorld(benchmark::State& state) {
    const Game world = busyWorld();
    for (auto _ : state) benchmark::DoNotOptimize(encodeSnapshot(world));
    state.counters["bytes"] = static_cast<double>(encodeSnapshot(world).size());
}
BENCHMARK(EncodeTheWorld);

void DecodeTheWorld(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = encodeSnapshot(busyWorld());
    const char* problem = nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(decodeSnapshot(bytes.data(), bytes.size(), problem));
}
BENCHMARK(DecodeTheWorld);

void PlayOneTick(benchmark::State& state) {
    Game world = busyWorld();
    KeyList keyList;
    for (auto _ : state) {
        playTick(world, PlayKeys{}, kTickSeconds, keyList);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlayOneTick);

const char* const kProgram = "volley-state-bench";

void printHelp() {
    std::printf("usage: %s [--benchmark_OPTION=VALUE ...]\n"
                "Times what the world as a value costs: copying the whole state, its checksum,\n"
                "encoding and decoding it, one tick of the world's part. Google Benchmark's\n"
                "options apply: --benchmark_repetitions=N, --benchmark_filter=REGEX, ...\n",
                kProgram);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            printHelp();
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "%s: unknown option %s\n", kProgram, argv[1]);
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

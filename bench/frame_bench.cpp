// One frame's work without its polls, through the real presentation layer,
// against clearing and copying a page with nothing else.

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/benchmarks.h"

namespace qm::bench {

namespace {

void frame(benchmark::State& state, GameState (*scene)()) {
    FrameRig& rig = sharedRig();
    const GameState start = scene();
    GameState s = start;
    for (auto _ : state) {
        s = start;  // the same frame every time: nothing moves on between iterations
        benchmark::DoNotOptimize(runFrameWithoutPolls(s, rig.layer));
    }
}

// Both pages escape to the optimiser on every pass: a copy nobody reads is
// otherwise dropped, and the baseline would time the clear alone.
void pageClearAndCopy(benchmark::State& state) {
    static Page page;
    static Page copy;
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.pixels.data());
        benchmark::DoNotOptimize(copy.pixels.data());
        std::memset(page.pixels.data(), 0, page.pixels.size());
        benchmark::ClobberMemory();
        std::memcpy(copy.pixels.data(), page.pixels.data(), page.pixels.size());
        benchmark::ClobberMemory();
    }
}

// The star field of a crossing frame reads the clock before each of its 1024
// draws, as the game's random numbers require: those reads, not the page, are
// that frame's floor, and they cost what the machine's clock costs.
void clockReadsOfAStarField(benchmark::State& state) {
    SystemHost& host = sharedRig().host;
    for (auto _ : state) {
        for (int draw = 0; draw < 1024; ++draw) benchmark::DoNotOptimize(host.elapsedMs());
    }
}

}  // namespace

FrameRig& sharedRig() {
    static FrameRig rig;
    return rig;
}

void registerFrameBenchmarks() {
    withMinimum(benchmark::RegisterBenchmark("baseline/page_clear_and_copy", pageClearAndCopy));
    withMinimum(benchmark::RegisterBenchmark("frame/normal", frame, normalFrameScene));
    withMinimum(benchmark::RegisterBenchmark("baseline/1024_clock_reads", clockReadsOfAStarField));
    withMinimum(benchmark::RegisterBenchmark("frame/crossing", frame, crossingFrameScene));
}

}  // namespace qm::bench

// The poll window on an empty key ring with the real yield, against the bare yields.

#include <benchmark/benchmark.h>
#include <sched.h>

#include "bench/benchmarks.h"
#include "game/steps.h"

namespace qm::bench {

namespace {

// Shared by both loops below, so the ratio of their times is that of one pollKey to one
// sched_yield.
constexpr int pollsPerWindow = 1000;

void pollWindow(benchmark::State& state) {
    FrameRig& rig = sharedRig();
    // Built once outside the timed loop, so its cost is not measured; the state carries over from
    // one iteration to the next.
    GameState s = normalFrameScene();
    for (auto _ : state) runPollWindow(s, rig.layer);
}

void thousandPollKeys(benchmark::State& state) {
    FrameRig& rig = sharedRig();
    for (auto _ : state) {
        for (int poll = 0; poll < pollsPerWindow; ++poll) benchmark::DoNotOptimize(rig.layer.pollKey());
    }
}

void thousandYields(benchmark::State& state) {
    for (auto _ : state) {
        for (int poll = 0; poll < pollsPerWindow; ++poll) benchmark::DoNotOptimize(sched_yield());
    }
}

}  // namespace

void registerPollBenchmarks() {
    // Registered with a minimum like the two it is compared with, so repeated runs set fastest
    // against fastest.
    withMinimum(benchmark::RegisterBenchmark("baseline/1000_sched_yield", thousandYields));
    withMinimum(benchmark::RegisterBenchmark("poll/window", pollWindow));
    withMinimum(benchmark::RegisterBenchmark("poll/1000_pollKey", thousandPollKeys));
}

}  // namespace qm::bench

#pragma once
// The frame counter the bench pages share with their page script: the page's
// main thread reads it while a worker counts, through one exported function.

#include <atomic>
#include <cstdint>

namespace qm::bench {

// Frames counted so far, by whichever worker loop the page runs.
extern std::atomic<std::uint64_t> framesCounted;

}  // namespace qm::bench

extern "C" {
// The page script's reading of framesCounted: a double, which JavaScript takes
// without BigInt and which is exact up to 2^53 frames.
double qm_bench_frames();
}

/*
 * Defines the shared frame counter; relaxed loads suffice, since the count guards no other data.
 */
#include "bench/web/frame_count.h"

#include <emscripten/emscripten.h>

namespace qm::bench {

std::atomic<std::uint64_t> framesCounted{0};

}  // namespace qm::bench

extern "C" EMSCRIPTEN_KEEPALIVE double qm_bench_frames() {
    return static_cast<double>(qm::bench::framesCounted.load(std::memory_order_relaxed));
}

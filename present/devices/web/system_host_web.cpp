// The host in the browser: the page's monotonic clock (performance.now(),
// which emscripten_get_now reads on every thread from the same origin), real
// sleeps and sched_yield on the game's and the background thread, both Web
// Workers, and the browser's own time zone for the local time of day.
// Its sleeps, yield and local time are POSIX calls (system_host_sleep_posix.cpp).
// Lacks: nothing the host promises, on a worker. The page's main thread must
// never sleep (the browser would stall), and nothing here runs there.

#include "present/devices/system_host.h"

#include <emscripten/emscripten.h>

namespace qm {

namespace {

// Taken during static initialisation, on the page's main thread before main:
// the counter starts with the game's page.
const double processStartMs = emscripten_get_now();

}  // namespace

// The page's timers need no request: a worker's sleep waits on an atomic with a timeout.
SystemHost::SystemHost() = default;
SystemHost::~SystemHost() = default;

std::uint32_t SystemHost::elapsedMs() {
    // Whole milliseconds through 64 bits, so that the count wraps at 2^32 as the desktop's does.
    const double elapsed = emscripten_get_now() - processStartMs;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsed < 0.0 ? 0.0 : elapsed));
}

}  // namespace qm

// The host in the browser: the page's monotonic clock (performance.now(),
// which emscripten_get_now reads on every thread from the same origin), real
// sleeps and sched_yield on the game's and the background thread, both Web
// Workers, and the browser's own time zone for the local time of day.
// Lacks: nothing the host promises, on a worker. The page's main thread must
// never sleep (the browser would stall), and nothing here runs there.

#include "present/devices/system_host.h"

#include <emscripten/emscripten.h>
#include <sched.h>

#include <cerrno>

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

void SystemHost::sleepMs(std::uint32_t ms) {
    if (ms == 0) return;
    timespec wanted{static_cast<std::time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1'000'000L};
    timespec remaining{};
    while (nanosleep(&wanted, &remaining) != 0 && errno == EINTR) wanted = remaining;
}

void SystemHost::yieldProcessor() { sched_yield(); }

// The browser's time zone: emscripten's C library asks the page's Date.
bool localTimeOf(std::time_t wallSeconds, std::tm& local) { return localtime_r(&wallSeconds, &local) != nullptr; }

}  // namespace qm

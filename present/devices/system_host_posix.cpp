// The host on POSIX: CLOCK_MONOTONIC, nanosleep, sched_yield and
// localtime_r. Lacks nothing the host promises; the timer needs no request.

#include "present/devices/system_host.h"

#include <sched.h>

#include <cerrno>

namespace qm {

namespace {

std::uint64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Taken during static initialisation, before main: the counter starts with the process.
const std::uint64_t processStartNs = monotonicNs();

}  // namespace

// Linux sleeps to within its timer slack (about 50 us) without being asked.
SystemHost::SystemHost() = default;
SystemHost::~SystemHost() = default;

std::uint32_t SystemHost::elapsedMs() {
    return static_cast<std::uint32_t>((monotonicNs() - processStartNs) / 1'000'000u);
}

void SystemHost::sleepMs(std::uint32_t ms) {
    if (ms == 0) return;
    timespec wanted{static_cast<std::time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1'000'000L};
    timespec remaining{};
    while (nanosleep(&wanted, &remaining) != 0 && errno == EINTR) wanted = remaining;
}

// sched_yield(): a zero-length nanosleep would cost ~85 us of timer slack per poll.
void SystemHost::yieldProcessor() { sched_yield(); }

bool localTimeOf(std::time_t wallSeconds, std::tm& local) { return localtime_r(&wallSeconds, &local) != nullptr; }

}  // namespace qm

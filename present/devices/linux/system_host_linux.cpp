// The host's clock on Linux: CLOCK_MONOTONIC (its sleeps, yield and local
// time are system_host_sleep_posix.cpp). Lacks nothing the host promises; the
// timer needs no request.

#include "present/devices/system_host.h"

#include <ctime>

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

}  // namespace qm

#include "present/devices/system_host.h"

#include <sched.h>

#include <cerrno>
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

constexpr std::uint32_t clockWaitLimitMs = 1100;  // a wall clock that never ticks must not hold up the start

bool wallSeconds(std::time_t& seconds) {
    seconds = std::time(nullptr);
    return seconds != static_cast<std::time_t>(-1);
}

std::uint32_t timeOfDayMs(std::time_t seconds) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    const int daySeconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return static_cast<std::uint32_t>(daySeconds) * 1000u;
}

}  // namespace

std::uint32_t SystemHost::elapsedMs() {
    return static_cast<std::uint32_t>((monotonicNs() - processStartNs) / 1'000'000u);
}

void SystemHost::sleepMs(std::uint32_t ms) {
    if (ms == 0) return;
    timespec wanted{static_cast<std::time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1'000'000L};
    timespec remaining{};
    while (nanosleep(&wanted, &remaining) != 0 && errno == EINTR) wanted = remaining;
}

void SystemHost::yieldProcessor() { sched_yield(); }

ClockReference takeClockReference(Host& host) {
    std::time_t first = 0;
    if (!wallSeconds(first)) return ClockReference{0, host.elapsedMs()};
    const std::uint32_t waitStart = host.elapsedMs();
    std::time_t now = first;
    // Looked at every millisecond: the reference lands within a millisecond of the second's start.
    while (wallSeconds(now) && now == first && host.elapsedMs() - waitStart < clockWaitLimitMs) {
        host.sleepMs(1);
    }
    const std::uint32_t counter = host.elapsedMs();
    if (now == static_cast<std::time_t>(-1)) return ClockReference{0, counter};
    return ClockReference{timeOfDayMs(now), counter};
}

}  // namespace qm

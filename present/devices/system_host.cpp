#include "present/devices/system_host.h"

namespace qm {

namespace {

constexpr std::uint32_t clockWaitLimitMs = 1100;  // a wall clock that never ticks must not hold up the start

bool wallSeconds(std::time_t& seconds) {
    seconds = std::time(nullptr);
    return seconds != static_cast<std::time_t>(-1);
}

std::uint32_t timeOfDayMs(std::time_t seconds) {
    std::uint32_t daySeconds = 0;
    if (!localSecondsOfDay(seconds, daySeconds)) return 0;
    return daySeconds * 1000u;
}

}  // namespace

bool localSecondsOfDay(std::time_t wallSeconds, std::uint32_t& daySeconds) {
    std::tm local{};
    if (!localTimeOf(wallSeconds, local)) return false;
    daySeconds = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return true;
}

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

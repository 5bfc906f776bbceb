/*
 * Spins on the wall clock until its reading changes, then reads the host's counter before
 * converting that reading to milliseconds of the day.
 */
#include "present/clock_reference.h"

namespace qm {

namespace {

constexpr std::time_t unreadable = static_cast<std::time_t>(-1);

std::uint32_t timeOfDayMs(WallClock& wallClock, std::time_t seconds) {
    std::uint32_t daySeconds = 0;
    if (!wallClock.daySecondsOf(seconds, daySeconds)) return 0;
    return daySeconds * 1000u;
}

}  // namespace

ClockReference takeClockReference(Host& host, WallClock& wallClock) {
    const std::time_t first = wallClock.secondsNow();
    if (first == unreadable) return ClockReference{0, host.elapsedMs()};
    // Unsigned subtraction keeps the limit right across the counter's wrap: from 4294967290 to 10
    // counts as 16 ms.
    const std::uint32_t waitStart = host.elapsedMs();
    std::time_t now = wallClock.secondsNow();
    // Looked at every millisecond: the reference lands within a millisecond of the second's start.
    while (now == first && host.elapsedMs() - waitStart < clockWaitLimitMs) {
        host.sleepMs(1);
        now = wallClock.secondsNow();
    }
    const std::uint32_t counter = host.elapsedMs();
    // A reading that fails mid-wait differs from the first, so it ends the loop too.
    if (now == unreadable) return ClockReference{0, counter};
    return ClockReference{timeOfDayMs(wallClock, now), counter};
}

}  // namespace qm

#pragma once
// Taking the clock reference the game's clock starts from: the host's
// millisecond counter paired with the local time of day, read from a wall
// clock given to it, so that the wait for the wall clock's next second is
// tested on a scripted one.

#include <cstdint>
#include <ctime>

#include "present/devices.h"
#include "present/random.h"

namespace qm {

// The system's wall clock in whole seconds and its local time.
class WallClock {
public:
    virtual ~WallClock() = default;
    // The wall clock's reading, as std::time gives it: -1 when it cannot be read.
    virtual std::time_t secondsNow() = 0;
    // The local time of day of a reading, as seconds since midnight; false
    // when the system cannot turn the reading into local time.
    virtual bool daySecondsOf(std::time_t wallSeconds, std::uint32_t& daySeconds) = 0;
};

// A wall clock that never moves on to its next second holds up the start no longer than this.
inline constexpr std::uint32_t clockWaitLimitMs = 1100;

// Waits for the wall clock's next second, looking every millisecond (the
// host's 1 ms sleeps), then pairs the host's counter at that moment with the
// local time of day of that second. Gives up after clockWaitLimitMs on the
// host's counter and takes the second it started in. A day starting at 0
// when the wall clock cannot be read, at the start (with the counter of that
// moment) or while waiting, or its reading cannot be turned into local time.
ClockReference takeClockReference(Host& host, WallClock& wallClock);

}  // namespace qm

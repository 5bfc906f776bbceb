#pragma once
// The machine's clock, sleeps and yield for the presentation layer.

#include <cstdint>

#include "present/devices.h"
#include "present/random.h"

namespace qm {

class SystemHost final : public Host {
public:
    std::uint32_t elapsedMs() override;
    // Monotonic milliseconds since the process started, wrapping at 2^32.
    void sleepMs(std::uint32_t ms) override;
    // nanosleep for the whole span, resumed after a signal; 0 returns at once.
    void yieldProcessor() override;
    // sched_yield(): a zero-length nanosleep would cost ~85 us of timer slack per poll.
};

ClockReference takeClockReference(Host& host);
// Waits (at most about a second) for the wall clock's next second, then pairs the
// host's counter with the local time of day; a day starting at 0 if the clock cannot be read.

}  // namespace qm

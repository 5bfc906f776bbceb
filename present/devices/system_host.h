#pragma once
// The machine's clock, sleeps and yield for the presentation layer. Each
// system has its own file (system_host_linux.cpp, system_host_windows.cpp);
// the time of day and the wall clock the clock reference is taken from are
// shared (system_host.cpp).

#include <cstdint>
#include <ctime>

#include "present/devices.h"
#include "present/clock_reference.h"

namespace qm {

class SystemHost final : public Host {
public:
    // Prepares the system's timers for the sleeps below for as long as the host lives.
    SystemHost();
    ~SystemHost() override;
    SystemHost(const SystemHost&) = delete;
    SystemHost& operator=(const SystemHost&) = delete;

    // Monotonic milliseconds since the process started, wrapping at 2^32.
    std::uint32_t elapsedMs() override;
    // Sleeps the whole span, to within the system's 1 ms timer; 0 returns at once.
    void sleepMs(std::uint32_t ms) override;
    // The system's zero-length sleep: the rest of the time slice goes to any other ready thread.
    void yieldProcessor() override;
};

// The local time of day of a wall-clock reading in whole seconds, as seconds
// since midnight; false when the system cannot turn the reading into local time.
bool localSecondsOfDay(std::time_t wallSeconds, std::uint32_t& daySeconds);

// Any thread: the wall-clock reading broken down in the local time zone, as
// localtime() gives it but without its shared result; false when the system
// cannot turn it into local time. One per system.
bool localTimeOf(std::time_t wallSeconds, std::tm& local);

// The system's wall clock, for the clock reference (present/clock_reference.h):
// std::time, and the local time of localSecondsOfDay. Any thread.
class SystemWallClock final : public WallClock {
public:
    std::time_t secondsNow() override { return std::time(nullptr); }
    bool daySecondsOf(std::time_t wallSeconds, std::uint32_t& daySeconds) override {
        return localSecondsOfDay(wallSeconds, daySeconds);
    }
};

}  // namespace qm

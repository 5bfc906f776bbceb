#include "present/devices/system_host.h"

#include "present/clock_reference.h"

namespace qm {

namespace {

// The system's wall clock: std::time, and the local time of localTimeOf().
class SystemWallClock final : public WallClock {
public:
    std::time_t secondsNow() override { return std::time(nullptr); }
    bool daySecondsOf(std::time_t wallSeconds, std::uint32_t& daySeconds) override {
        return localSecondsOfDay(wallSeconds, daySeconds);
    }
};

}  // namespace

bool localSecondsOfDay(std::time_t wallSeconds, std::uint32_t& daySeconds) {
    std::tm local{};
    if (!localTimeOf(wallSeconds, local)) return false;
    daySeconds = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return true;
}

ClockReference takeClockReference(Host& host) {
    SystemWallClock wallClock;
    return takeClockReference(host, wallClock);
}

}  // namespace qm

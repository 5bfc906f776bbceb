// Taking the clock reference on a scripted host and a scripted wall clock:
// the wait for the wall clock's next second, its limit, and a wall clock or
// local time that cannot be read.

#include <gtest/gtest.h>

#include <limits>

#include "present/clock_reference.h"
#include "support/scripted_devices.h"

namespace qm {
namespace {

constexpr std::uint32_t never = std::numeric_limits<std::uint32_t>::max();
constexpr std::time_t unreadable = -1;

// A wall clock that moves on to its next second a given time into the wait,
// on the host's scripted counter, and may become unreadable. Its local time
// of day is its reading's seconds past a multiple of 86 400.
class ScriptedWallClock final : public WallClock {
public:
    ScriptedWallClock(const test::ScriptedHost& host, std::time_t first, std::uint32_t tickAfterMs,
                      std::uint32_t unreadableAfterMs, bool localTimeWorks)
        : host_(host),
          start_(host.now),
          first_(first),
          tickAfterMs_(tickAfterMs),
          unreadableAfterMs_(unreadableAfterMs),
          localTimeWorks_(localTimeWorks) {}

    std::time_t secondsNow() override {
        ++readings;
        const std::uint32_t waited = host_.now - start_;
        if (first_ == unreadable || waited >= unreadableAfterMs_) return unreadable;
        return waited >= tickAfterMs_ ? first_ + 1 : first_;
    }
    bool daySecondsOf(std::time_t wallSeconds, std::uint32_t& daySeconds) override {
        asked.push_back(wallSeconds);
        daySeconds = static_cast<std::uint32_t>(wallSeconds % 86'400);
        return localTimeWorks_;
    }

    int readings = 0;
    std::vector<std::time_t> asked;

private:
    const test::ScriptedHost& host_;
    const std::uint32_t start_;
    const std::time_t first_;
    const std::uint32_t tickAfterMs_;
    const std::uint32_t unreadableAfterMs_;
    const bool localTimeWorks_;
};

// 1 700 000 000 is 80 000 s past a multiple of 86 400.
constexpr std::time_t firstSecond = 1'700'000'000;
constexpr std::uint32_t firstDayMs = 80'000'000;
constexpr std::uint32_t nextDayMs = 80'001'000;
// 256 ms before the counter wraps.
constexpr std::uint32_t nearWrap = 0xFFFF'FF00u;

struct ClockCase {
    const char* what;
    std::uint32_t counterAtStart;
    std::time_t first;
    std::uint32_t tickAfterMs;
    std::uint32_t unreadableAfterMs;
    bool localTimeWorks;
    ClockReference reference;
    std::uint32_t sleeps;  // each of 1 ms
};

TEST(ClockReference, WaitsForTheNextSecondAtMostTheLimitAndStartsTheDayAt0WhenItCannotReadTheTime) {
    ASSERT_EQ(clockWaitLimitMs, 1100u);
    const ClockCase cases[] = {
        {"the next second 300 ms in", 5000, firstSecond, 300, never, true, {nextDayMs, 5300}, 300},
        {"the next second 1 ms in", 5000, firstSecond, 1, never, true, {nextDayMs, 5001}, 1},
        {"the next second on the last look", 5000, firstSecond, 1100, never, true, {nextDayMs, 6100}, 1100},
        {"the next second just past the limit", 5000, firstSecond, 1101, never, true, {firstDayMs, 6100}, 1100},
        {"a wall clock that never ticks", 5000, firstSecond, never, never, true, {firstDayMs, 6100}, 1100},
        {"the counter wrapping while it waits", nearWrap, firstSecond, 700, never, true, {nextDayMs, 444}, 700},
        {"the counter wrapping, no tick", nearWrap, firstSecond, never, never, true, {firstDayMs, 844}, 1100},
        {"time() giving -1 at once", 5000, unreadable, never, never, true, {0, 5000}, 0},
        {"time() giving -1 while it waits", 5000, firstSecond, never, 200, true, {0, 5200}, 200},
        {"local time failing", 5000, firstSecond, 300, never, false, {0, 5300}, 300},
        {"local time failing, no tick", 5000, firstSecond, never, never, false, {0, 6100}, 1100},
    };
    for (const ClockCase& c : cases) {
        test::ScriptedHost host;
        host.now = c.counterAtStart;
        ScriptedWallClock wallClock(host, c.first, c.tickAfterMs, c.unreadableAfterMs, c.localTimeWorks);
        const ClockReference reference = takeClockReference(host, wallClock);
        EXPECT_EQ(reference.startDayMs, c.reference.startDayMs) << c.what;
        EXPECT_EQ(reference.startCounter, c.reference.startCounter) << c.what;
        EXPECT_EQ(host.sleeps, c.sleeps) << c.what;
        EXPECT_EQ(host.sleptMs, c.sleeps) << c.what << ": one look every millisecond";
        // At the start, at once again, then after every sleep; no more once it cannot be read.
        EXPECT_EQ(wallClock.readings, c.first == unreadable ? 1 : static_cast<int>(c.sleeps) + 2) << c.what;
        const bool readToTheEnd = c.first != unreadable && c.unreadableAfterMs == never;
        EXPECT_EQ(wallClock.asked.size(), readToTheEnd ? 1u : 0u) << c.what << ": the local time asked once";
    }
}

}  // namespace
}  // namespace qm

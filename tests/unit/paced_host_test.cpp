// The paced host on a scripted clock: the rate it holds, and what it does
// after a stall, a wait, and a clock that jumps, runs back or stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "present/paced_host.h"
#include "tests/support/scripted_devices.h"

namespace qm::test {
namespace {

constexpr std::uint32_t desktopPollNs = 400;
constexpr std::uint64_t pacedPollsPerMs = 1'000'000 / desktopPollNs;  // 2 500 frames of 1000 polls a second
// A browser's worker: 0.02 us a poll, the clock moving a millisecond every 50 000 of them.
constexpr std::uint32_t browserYieldsPerMs = 50'000;

// The polls a game makes while the clock moves on by `ms`, in whole spans of settling.
std::uint64_t pacedPollsWithin(ScriptedHost& machine, PacedHost& paced, std::uint32_t ms) {
    const std::uint32_t end = machine.now + ms;
    std::uint64_t polls = 0;
    while (static_cast<std::int32_t>(machine.now - end) < 0) {
        for (std::uint32_t i = 0; i < PacedHost::pollsPerSettle; ++i) paced.yieldProcessor();
        polls += PacedHost::pollsPerSettle;
    }
    return polls;
}

struct PacedHostTest : ::testing::Test {
    ScriptedHost machine;
    PacedHost paced{machine, desktopPollNs};
    std::uint64_t longestSleepMs = 0;

    void SetUp() override {
        machine.yieldsPerMs = browserYieldsPerMs;
        machine.onSleep = [this](std::uint32_t) {
            longestSleepMs = std::max(longestSleepMs, machine.sleptMs - sleptBefore_);
            sleptBefore_ = machine.sleptMs;
        };
    }

    std::uint64_t pollsWithin(std::uint32_t ms) { return pacedPollsWithin(machine, paced, ms); }

private:
    std::uint64_t sleptBefore_ = 0;
};

TEST_F(PacedHostTest, HoldsTheDesktopsRateSecondBySecond) {
    pollsWithin(1000);
    for (int second = 0; second < 10; ++second) {
        const std::uint64_t polls = pollsWithin(1000);
        EXPECT_NEAR(static_cast<double>(polls), 1000.0 * pacedPollsPerMs, 0.01 * 1000 * pacedPollsPerMs)
            << "second " << second;
    }
    EXPECT_LE(longestSleepMs, static_cast<std::uint64_t>(PacedHost::aheadLimitMs));
}

// A browser's timers wake a sleeping worker late: what a late wake costs is
// made up by the polls after it, within the backlog kept.
TEST_F(PacedHostTest, HoldsTheRateWhenSleepsWakeLate) {
    int sleepsSeen = 0;
    machine.onSleep = [&](std::uint32_t) {
        if (++sleepsSeen % 3 == 0) machine.advance(1);
    };
    pollsWithin(1000);
    const std::uint64_t polls = pollsWithin(10'000);
    EXPECT_NEAR(static_cast<double>(polls), 10'000.0 * pacedPollsPerMs, 0.01 * 10'000 * pacedPollsPerMs);
}

TEST_F(PacedHostTest, TheRateDoesNotDriftOverAMinute) {
    const std::uint32_t startedAt = machine.now;
    const std::uint64_t polls = pollsWithin(60'000);
    const double expected = 60'000.0 * pacedPollsPerMs;
    // A frame at most: the whole minute's error is a settling span, never a sum of spans.
    EXPECT_NEAR(static_cast<double>(polls), expected, 1000.0 + PacedHost::pollsPerSettle)
        << "over " << machine.now - startedAt << " ms";
}

TEST_F(PacedHostTest, AMachineSlowerThanThePacePlaysAtItsOwnPace) {
    machine.yieldsPerMs = 1000;  // a yield of 1 us, as on the slowest desktops here
    const std::uint64_t polls = pollsWithin(1000);
    EXPECT_EQ(machine.sleeps, 0u);
    EXPECT_NEAR(static_cast<double>(polls), 1'000'000.0, PacedHost::pollsPerSettle);
}

// A stall is the clock moving on while the game is not run; a sleep through
// the paced host is the game waiting. After neither may the game burst.
TEST(PacedHost, NeitherAStallNorAWaitIsCaughtUp) {
    struct Case {
        const char* what;
        void (*gap)(ScriptedHost& machine, PacedHost& paced);
        std::uint32_t spanMs;  // the span counted after the gap
        double mostOfPace;     // the most polls allowed in it, against the pace's
    };
    const Case cases[] = {
        // Caught up, the 2 s would come at once: three seconds' frames in the next.
        {"a stall of 2 s", [](ScriptedHost& m, PacedHost&) { m.advance(2000); }, 1000, 1.03},
        {"a stall as long as the backlog kept", [](ScriptedHost& m, PacedHost&) { m.advance(20); }, 1000, 1.03},
        // A wait shorter than the backlog kept after a stall: banked, it would double the next 15 ms.
        {"a wait of 15 ms", [](ScriptedHost&, PacedHost& p) { p.sleepMs(15); }, 15, 1.15},
        {"the title's wait",
         [](ScriptedHost&, PacedHost& p) {
             for (int i = 0; i < 100; ++i) p.sleepMs(9);
         },
         15, 1.15},
        // A prompt: a poll of the keys, then a sleep, again and again.
        {"a prompt",
         [](ScriptedHost&, PacedHost& p) {
             for (int i = 0; i < 2000; ++i) {
                 p.yieldProcessor();
                 p.sleepMs(10);
             }
         },
         15, 1.15},
    };
    for (const Case& c : cases) {
        ScriptedHost machine;
        machine.yieldsPerMs = browserYieldsPerMs;
        PacedHost paced(machine, desktopPollNs);
        pacedPollsWithin(machine, paced, 1000);
        c.gap(machine, paced);
        const double pace = static_cast<double>(c.spanMs) * pacedPollsPerMs;
        const std::uint64_t polls = pacedPollsWithin(machine, paced, c.spanMs);
        EXPECT_LE(static_cast<double>(polls), c.mostOfPace * pace + PacedHost::pollsPerSettle) << c.what;
        EXPECT_GE(static_cast<double>(polls), 0.95 * pace) << c.what;
    }
}

// A clock that jumps or runs back must cost the game neither a hang (a long
// sleep, or sleeps without end) nor a burst; one that stops leaves it playing.
TEST(PacedHost, AClockThatJumpsOrRunsBackNeitherHangsNorBursts) {
    struct Case {
        const char* what;
        std::int64_t jumpMs;
    };
    const Case cases[] = {
        {"back a second", -1000},
        {"back a day", -86'400'000},
        {"forward an hour", 3'600'000},
        {"back through the counter's wrap", -static_cast<std::int64_t>(1) << 31},
    };
    for (const Case& c : cases) {
        ScriptedHost machine;
        machine.yieldsPerMs = browserYieldsPerMs;
        machine.now = 5'000'000;
        PacedHost paced(machine, desktopPollNs);
        for (int i = 0; i < 2'500'000; ++i) paced.yieldProcessor();
        machine.now = static_cast<std::uint32_t>(machine.now + c.jumpMs);
        const std::uint64_t sleptBefore = machine.sleptMs;
        const std::uint32_t from = machine.now;
        for (int i = 0; i < 2'500'000; ++i) paced.yieldProcessor();
        // A second's polls took about a second of the clock after the jump, most of it slept.
        const std::uint32_t took = machine.now - from;
        EXPECT_GE(took, 970u) << c.what;
        EXPECT_LE(took, 1000u + PacedHost::backlogLimitMs + 10) << c.what;
        EXPECT_LE(machine.sleptMs - sleptBefore, 1000u) << c.what;
    }
}

TEST_F(PacedHostTest, AClockThatStopsSlowsTheGameButNeverHangsIt) {
    const auto logSleep = machine.onSleep;
    machine.onSleep = [this, logSleep](std::uint32_t now) {
        logSleep(now);
        machine.now = 7000;
    };
    machine.yieldsPerMs = 0;
    machine.now = 7000;
    // A thousand frames end, each sleeping what the host may be ahead at most.
    for (int i = 0; i < 1'000'000; ++i) paced.yieldProcessor();
    EXPECT_GT(machine.sleeps, 0u);
    EXPECT_LE(longestSleepMs, static_cast<std::uint64_t>(PacedHost::aheadLimitMs));
}

TEST_F(PacedHostTest, PassesTheClockAndSleepsThrough) {
    machine.now = 1234;
    EXPECT_EQ(paced.elapsedMs(), 1234u);
    paced.sleepMs(9);
    EXPECT_EQ(machine.now, 1243u);
    EXPECT_EQ(machine.sleptMs, 9u);
    for (int i = 0; i < 10; ++i) paced.yieldProcessor();
    EXPECT_EQ(machine.yields, 10u);
}

}  // namespace
}  // namespace qm::test

// The window's thread between events, on a scripted clock: when it takes the
// page handed over, how long it sleeps, and whether a page given meanwhile
// wakes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "present/window_sleep.h"
#include "tests/support/clock_readings.h"
#include "tests/support/pages.h"

namespace qm {
namespace {

using std::chrono::milliseconds;
using Clock = WindowSleep::Clock;

using test::clockAt;

using test::filled;

// One step of a script at `ms` on the clock.
struct SleepStep {
    enum class Op {
        Redrawn,  // the window redraws
        Give,     // another thread gives the page filled with `value`; `expected`: whether it wakes the window
        Take,     // the window takes the page if due; `expected`: whether it took one (filled with `value`)
        Sleep,    // the window asks for its sleep's limit; `limitMs`, -1 for none
    } op;
    int ms = 0;
    std::uint8_t value = 0;
    bool expected = false;
    int limitMs = -1;
};

SleepStep redrawn(int ms) { return {SleepStep::Op::Redrawn, ms}; }
SleepStep give(std::uint8_t value, bool wakes) { return {SleepStep::Op::Give, 0, value, wakes}; }
SleepStep take(int ms, bool taken, std::uint8_t value = 0) { return {SleepStep::Op::Take, ms, value, taken}; }
SleepStep sleepFor(int ms, int limitMs) { return {SleepStep::Op::Sleep, ms, 0, false, limitMs}; }
constexpr int noLimit = -1;

struct SleepCase {
    const char* name;
    std::vector<SleepStep> steps;
};

// The pace of the window: one redraw per 10 ms gap, two at once after stillness.
constexpr milliseconds gap{10};
constexpr int burst = 2;

void play(const SleepCase& c) {
    RedrawPace pace(gap, burst);
    PageHandover handover;
    WindowSleep sleep(pace, handover);
    int index = 0;
    for (const SleepStep& step : c.steps) {
        const std::string where = std::string(c.name) + ", step " + std::to_string(index++);
        switch (step.op) {
        case SleepStep::Op::Redrawn: pace.redrawn(clockAt(step.ms)); break;
        case SleepStep::Op::Give: EXPECT_EQ(handover.give(filled(step.value)), step.expected) << where; break;
        case SleepStep::Op::Take: {
            Page page = filled(255);
            EXPECT_EQ(sleep.takePageIfDue(clockAt(step.ms), page), step.expected) << where;
            EXPECT_EQ(page.pixels[0], step.expected ? step.value : 255) << where;
            break;
        }
        case SleepStep::Op::Sleep: {
            const std::optional<Clock::duration> limit = sleep.limit(clockAt(step.ms));
            const std::optional<Clock::duration> wanted =
                step.limitMs < 0 ? std::nullopt : std::optional<Clock::duration>(milliseconds(step.limitMs));
            EXPECT_EQ(limit, wanted) << where;
            break;
        }
        }
    }
}

TEST(WindowSleep, FollowsThePaceAndTheHandOver) {
    const SleepCase cases[] = {
        {"a redraw allowed and nothing waiting: no limit, and the next page wakes the window",
         {sleepFor(0, noLimit), give(1, true), take(0, true, 1)}},
        {"a redraw allowed and a page waiting already: no sleep at all",
         {give(1, true), sleepFor(0, 0), take(0, true, 1), sleepFor(0, noLimit)}},
        {"the pace not allowing yet: wakes held, sleep the rest of the gap",
         {redrawn(100), redrawn(101), sleepFor(103, 7), give(1, false), give(2, false)}},
        {"a page given while wakes are held is taken once the pace allows, the latest of them",
         {redrawn(100), redrawn(101), sleepFor(101, 9), give(1, false), give(2, false), take(105, false),
          sleepFor(105, 5), take(111, true, 2), sleepFor(111, noLimit), give(3, true)}},
        {"a page given between the arming and the sleep wakes it; one wake covers the next gifts",
         {sleepFor(0, noLimit), give(1, true), give(2, false), sleepFor(0, 0), take(0, true, 2), sleepFor(0, noLimit),
          give(3, true)}},
        {"a page equal to the one shown wakes nothing", {sleepFor(0, noLimit), give(0, false), take(0, false)}},
        {"the page keeps changing: one redraw per gap, each page after the burst waiting for it",
         {redrawn(100), give(1, true), take(100, true, 1), redrawn(100), give(2, true), take(100, false),
          sleepFor(100, 10), give(3, false), sleepFor(110, 0), take(110, true, 3), redrawn(110), sleepFor(110, 10),
          sleepFor(120, noLimit)}},
        {"long after the last redraws: no limit, and a new page wakes the window",
         {redrawn(100), redrawn(100), sleepFor(500, noLimit), give(1, true)}},
    };
    for (const SleepCase& c : cases) play(c);
}

}  // namespace
}  // namespace qm

// The window's redraw pace: at once after a still screen, even right after
// another redraw, and one per gap while the page keeps changing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/redraw_pace.h"
#include "tests/support/clock_readings.h"

namespace qm {
namespace {

using std::chrono::milliseconds;
using Clock = RedrawPace::Clock;

using test::clockAt;

TEST(RedrawPace, TheFirstRedrawIsAllowedAtOnce) {
    const RedrawPace pace(milliseconds(10), 2);
    EXPECT_EQ(pace.waitBefore(clockAt(0)), Clock::duration::zero());
    EXPECT_EQ(pace.waitBefore(Clock::now()), Clock::duration::zero());
}

TEST(RedrawPace, AllowsTwoAtOnceAfterStillnessThenOnePerGap) {
    struct Case {
        std::vector<int> redrawnMs;
        int askedMs;
        int waitMs;
    };
    const Case cases[] = {
        {{100}, 100, 0},       // a second redraw right after one that followed stillness
        {{100, 101}, 101, 9},  // a third waits for the gap after the first
        {{100, 101}, 110, 0},
        {{100, 101, 110}, 110, 10},  // the page keeps changing: one per gap
        {{100, 101, 110, 120}, 125, 5},
        {{100, 101, 110, 120, 130}, 131, 9},
        {{100, 101}, 95, 15},  // a reading from before the redraws waits to the same moment
        {{100, 101}, 121, 0},  // 20 ms still: the allowance is whole again
        {{100, 101, 121}, 121, 0},
        {{100, 101, 121, 121}, 121, 10},
        {{100, 101, 115}, 115, 5},  // refilled by one only: the next waits for the gap
    };
    for (const Case& c : cases) {
        RedrawPace pace(milliseconds(10), 2);
        std::string made;
        for (int ms : c.redrawnMs) {
            EXPECT_EQ(pace.waitBefore(clockAt(ms)), Clock::duration::zero()) << "the case's own redraw at " << ms;
            pace.redrawn(clockAt(ms));
            made += std::to_string(ms) + " ";
        }
        EXPECT_EQ(pace.waitBefore(clockAt(c.askedMs)), milliseconds(c.waitMs))
            << "redrawn at " << made << "asked at " << c.askedMs << " ms";
    }
}

TEST(RedrawPace, ABurstOfOneKeepsEveryRedrawAGapApart) {
    RedrawPace pace(milliseconds(10), 1);
    pace.redrawn(clockAt(100));
    EXPECT_EQ(pace.waitBefore(clockAt(100)), milliseconds(10));
    EXPECT_EQ(pace.waitBefore(clockAt(107)), milliseconds(3));
    EXPECT_EQ(pace.waitBefore(clockAt(500)), Clock::duration::zero());
}

TEST(RedrawPace, OverAnySecondOfChangeAtMostAHundredAndABurst) {
    RedrawPace pace(milliseconds(10), 2);
    int redraws = 0;
    // A page that changes every 0.2 ms for one second, redrawn whenever allowed.
    for (int tenths = 0; tenths < 10000; tenths += 2) {
        const Clock::time_point now = Clock::time_point{} + std::chrono::microseconds(100 * tenths);
        if (pace.waitBefore(now) == Clock::duration::zero()) {
            pace.redrawn(now);
            ++redraws;
        }
    }
    EXPECT_GE(redraws, 100);
    EXPECT_LE(redraws, 101);
}

}  // namespace
}  // namespace qm

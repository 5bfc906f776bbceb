// The window's redraw pace: at once after a still moment, a fixed gap apart
// while the page keeps changing.

#include <gtest/gtest.h>

#include "present/redraw_pace.h"

namespace qm {
namespace {

using std::chrono::milliseconds;
using Clock = RedrawPace::Clock;

TEST(RedrawPace, TheFirstRedrawIsAllowedAtOnce) {
    const RedrawPace pace(milliseconds(10));
    EXPECT_EQ(pace.waitBefore(Clock::time_point{}), Clock::duration::zero());
    EXPECT_EQ(pace.waitBefore(Clock::now()), Clock::duration::zero());
}

TEST(RedrawPace, WaitsOutTheGapAfterEachRedraw) {
    struct Case {
        int lastRedrawMs;
        int nowMs;
        int waitMs;
    };
    const Case cases[] = {
        {100, 100, 10},   // right after a redraw: the whole gap
        {100, 103, 7},
        {100, 109, 1},
        {100, 110, 0},    // the gap has passed
        {100, 500, 0},    // a screen still for long: at once
        {100, 95, 15},    // a reading from before the redraw waits to the gap's end too
    };
    for (const Case& c : cases) {
        RedrawPace pace(milliseconds(10));
        pace.redrawn(Clock::time_point{} + milliseconds(c.lastRedrawMs));
        EXPECT_EQ(pace.waitBefore(Clock::time_point{} + milliseconds(c.nowMs)), milliseconds(c.waitMs))
            << "redrawn at " << c.lastRedrawMs << " ms, asked at " << c.nowMs << " ms";
    }
}

TEST(RedrawPace, OnlyTheLatestRedrawCounts) {
    RedrawPace pace(milliseconds(10));
    const Clock::time_point start{};
    pace.redrawn(start);
    pace.redrawn(start + milliseconds(12));
    EXPECT_EQ(pace.waitBefore(start + milliseconds(15)), milliseconds(7));
    EXPECT_EQ(pace.waitBefore(start + milliseconds(22)), Clock::duration::zero());
}

}  // namespace
}  // namespace qm

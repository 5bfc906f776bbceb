// The game's course through the seam: the real presentation layer on a
// scripted clock and keyboard, read back from the page after any frame.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/flow.h"
#include "game/steps.h"
#include "tests/support/game_states.h"
#include "tests/support/spied_game.h"

namespace qm::test {
namespace {

using FlowTest = SpiedGame;

TEST_F(FlowTest, TitleThenBannerThenTheFirstFrames) {
    std::uint32_t pauseStart = 0;
    bool pauseKeyTyped = false;
    rig.host.onSleep = [&](std::uint32_t now) {
        if (waitingIn("waitForKey") && now >= 100) {
            EXPECT_EQ(shownRow(1).substr(0, 10), "Quellmarch");
            EXPECT_EQ(shownRow(2).substr(0, 27), "Press any key to start game");
            rig.type("d");
        }
        if (waitingIn("waitForKeyOrSeconds 8")) {
            // Zero marks the start as not yet seen. It cannot be a real reading, as the title's
            // key is typed only from 100 ms on.
            if (pauseStart == 0) pauseStart = now;
            // waitingIn names the latest wait and can stay true after that wait is over, so the
            // flag keeps a second c from being typed and steering the player.
            if (now - pauseStart >= 2000 && !pauseKeyTyped) {
                rig.type("c");
                pauseKeyTyped = true;
            }
        }
    };
    std::int32_t xAfterFirstPolls = 0;
    std::int32_t yAfterFirstPolls = 0;
    // The callback runs before the real presentFrame: the drawn page is the one about to appear,
    // the shown page what the frame before left.
    spy.onFrameStart = [&] {
        if (spy.frames == 1) {
            EXPECT_EQ(s.level, 1);
            EXPECT_EQ(s.sunStepPeriod, 8);
            EXPECT_EQ(drawnRow(7), "      LEVEL 1                           ");
            EXPECT_EQ(s.timeLeft, 300);
        }
        if (spy.frames == 2) {
            // the first frame's presentFrame showed the banner page once more
            EXPECT_EQ(shownRow(7).substr(6, 8), "LEVEL 1 ");
        }
        if (spy.frames == 3) {
            EXPECT_EQ(shownRow(1).substr(0, 15), "TIME LEFT: 300 ");
            xAfterFirstPolls = s.playerX;
            yAfterFirstPolls = s.playerY;
            rig.layer.requestEnd();
        }
    };
    runGame(s, spy);
    EXPECT_TRUE(rig.display.fullScreenRequested);
    // the keys that ended the title and the pause stay queued for the first poll window
    EXPECT_EQ(xAfterFirstPolls, 102);
    // The d adds 1 to x and the c adds 1 to both, so 102, 101 is two moves on from 100, 100.
    EXPECT_EQ(yAfterFirstPolls, 101);
    EXPECT_LT(rig.host.now - pauseStart, 2100u);
}

TEST_F(FlowTest, BannerPauseLastsEightSecondsWithoutAKey) {
    std::uint32_t pauseStart = 0;
    std::uint32_t firstFrameAt = 0;
    rig.host.onSleep = [&](std::uint32_t now) {
        if (waitingIn("waitForKey")) rig.type("k");
        // The first sleep seen counts as 9 ms into the pause, so the start is set back by 9 to
        // make the difference below exactly 8000. The k typed at the title does not shorten the
        // pause.
        if (waitingIn("waitForKeyOrSeconds 8") && pauseStart == 0) pauseStart = now - 9;
    };
    spy.onFrameStart = [&] {
        firstFrameAt = rig.host.now;
        rig.layer.requestEnd();
    };
    runGame(s, spy);
    EXPECT_EQ(firstFrameAt - pauseStart, 8000u);
}

TEST_F(FlowTest, SteeringKeysMoveOnePixelAndOthersNothing) {
    s.playerX = 100;
    s.playerY = 100;
    // Five d add 5 to x and two q take 2 from both: 100 + 5 - 2 = 103 and 100 - 2 = 98.
    rig.type("dddddqq");
    runPollWindow(s, rig.layer);
    EXPECT_EQ(s.playerX, 103);
    EXPECT_EQ(s.playerY, 98);
    EXPECT_EQ(s.pollCount, 0);
    EXPECT_EQ(rig.host.yields, 1000u);

    rig.type("WDQ");
    rig.typeExtended(72);
    rig.typeExtended(80);
    runPollWindow(s, rig.layer);
    EXPECT_EQ(s.playerX, 103);
    EXPECT_EQ(s.playerY, 98);

    // The eight steering keys cancel in opposite pairs: w with x, a with d, q with c, e with z.
    rig.type("wxadqezc");
    runPollWindow(s, rig.layer);
    EXPECT_EQ(s.playerX, 103);
    EXPECT_EQ(s.playerY, 98);
}

// Each unit of timeLeft lasts 600 ticks, so 2 units take 1200 frames. The loop counts the 1199
// calls that return false; the completing call is the one added.
TEST(Countdown, CompletesInTheFrameWhoseTickWrapsToZero) {
    GameState s = stateWith().countdown(2);
    int frames = 0;
    while (!advanceCountdown(s)) ++frames;
    EXPECT_EQ(frames + 1, 1200);
    EXPECT_EQ(s.timeTick, 0);
    EXPECT_EQ(s.timeLeft, 0);
}

// A whole game, six levels of 180 000 frames each, to the victory screen.
TEST_F(FlowTest, SixLevelsRunTheirFramesToTheVictoryScreen) {
    playAtFramePace([this] { return s.level == 1 ? "go\r" : "\r"; });
    std::map<int, std::uint64_t> framesPerLevel;
    std::map<int, std::int32_t> counterAtLevelStart;
    spy.onFrameStart = [&] {
        if (framesPerLevel[s.level]++ == 0) counterAtLevelStart[s.level] = s.sunStepCounter;
        // A failed ASSERT returns from this callback alone; the game itself plays on.
        ASSERT_GE(s.timeLeft, 1);
        ASSERT_EQ(s.pollCount, 0);
        ASSERT_LT(s.timeTick, 600);
        // Only at the level's second frame has its first one put the page on show.
        if (s.level == 2 && framesPerLevel[2] == 2) {
            // the banner was printed over the level-complete screen and the answer typed there
            EXPECT_EQ(shownRow(1).substr(0, 27), "TIME OUT! LEVEL COMPLETED! ");
            EXPECT_EQ(shownRow(2).substr(0, 21), "Going to next level!!");
            EXPECT_EQ(shownRow(3).substr(0, 5), "? go ");
            EXPECT_EQ(shownRow(7).substr(6, 8), "LEVEL 2 ");
        }
    };
    runGame(s, spy);

    for (int level = 1; level <= 6; ++level) EXPECT_EQ(framesPerLevel[level], 180000u) << level;
    EXPECT_EQ(s.level, 7);
    // Level 1 has a sun step period of 8, which divides 180 000 evenly and leaves 0. The 2 at the
    // later starts shows that the counter is carried from level to level, not reset.
    EXPECT_EQ(counterAtLevelStart[2], 0);
    for (int level = 3; level <= 6; ++level) EXPECT_EQ(counterAtLevelStart[level], 2) << level;
    EXPECT_TRUE(endedAfterAPrompt(spy));
    EXPECT_EQ(shownRow(1).substr(0, 40), "YOU HAVE WON THE SUN GAMES!! The End!!! ");
    EXPECT_EQ(shownRow(2).substr(0, 3), ":) ");
    EXPECT_EQ(shownRow(4).substr(0, 21), "Created By: Tovmarin ");
    EXPECT_EQ(shownRow(5).substr(0, 3), "?  ");
}

}  // namespace
}  // namespace qm::test

// The world in motion through whole frames and whole games: single frames on
// the recording layer, and games on the real presentation layer with a
// scripted clock and a player steered poll by poll.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/steps.h"
#include "tests/support/fake_layer.h"
#include "tests/support/game_states.h"
#include "tests/support/scripted_devices.h"
#include "tests/support/spied_game.h"

namespace qm {
namespace {

using test::Calls;
using test::countOf;

// The sun sound's calls among all the sound calls, from the given one on.
Calls sunCalls(const Calls& calls, std::size_t from = 0) {
    Calls found;
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].rfind("stop", 0) == 0 || calls[i].rfind("loop", 0) == 0) found.push_back(calls[i]);
    }
    return found;
}

TEST(WorldFrame, APlayerCrossingSkipsTheSunsCrossingAndTheWrapForOneFrame) {
    GameState s = test::levelInPlay().playerIn({0, 6}).playerAt(-15, 100).sunIn({0, 5}).sunAt(-15, 100);
    test::FakeLayer layer;
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    EXPECT_EQ(layer.callsStartingWith("pixel").size(), 511u);
    EXPECT_EQ(s.playerRoomX, -1);  // not folded in a crossing frame
    EXPECT_EQ(s.playerX, 350);
    EXPECT_EQ(s.sunX, -15);  // the sun waits past its edge
    EXPECT_EQ(s.sunRoomX, 0);

    layer.calls.clear();
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    EXPECT_TRUE(layer.callsStartingWith("pixel").empty());
    EXPECT_EQ(s.playerRoomX, 20);
    EXPECT_EQ(s.sunX, 350);
    EXPECT_EQ(s.sunRoomX, 20);
}

TEST(WorldFrame, EnteringTheSunsRoomWithoutAWrapMeetsItThatFrameWithAWrapTheNext) {
    // Column 2 to column 1 needs no fold: contact at the end of the crossing frame.
    GameState s = test::levelInPlay().playerIn({2, 1}).playerAt(-15, 100);
    test::FakeLayer layer;
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    EXPECT_EQ(s.sunContact, 1);
    EXPECT_EQ(layer.callsStartingWith("loop"), Calls{"loop 1"});

    // Column 20 to 21 meets a sun in column 1 only after the next frame's fold.
    s = test::levelInPlay().playerIn({20, 1}).playerAt(355, 100);
    layer.calls.clear();
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    EXPECT_EQ(s.sunContact, 0);
    EXPECT_TRUE(layer.callsStartingWith("loop").empty());
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    EXPECT_EQ(s.sunContact, 1);
    EXPECT_EQ(layer.callsStartingWith("loop"), Calls{"loop 1"});
}

TEST(WorldFrame, PlayerPlacedInAScannerRoomTakesItAndSeesTheReadoutNextFrame) {
    GameState s = test::levelInPlay();
    s.scannerRooms[1] = Room{6, 6};
    test::FakeLayer layer;
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    EXPECT_EQ(countOf(layer.calls, "play incl.ogg"), 1u);
    EXPECT_EQ(countOf(layer.calls, "print SCAN:SUN: X:"), 0u);
    layer.calls.clear();
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    EXPECT_EQ(countOf(layer.calls, "print SCAN:SUN: X:"), 1u);
    EXPECT_EQ(countOf(layer.calls, "play incl.ogg"), 0u);
}

TEST(WorldFrame, PlayerPlacedOnAMouthGoesBackAndForthUntilASideKey) {
    GameState s = test::levelInPlay();
    s.wormholeRoomA = Room{6, 6};
    test::FakeLayer layer;
    layer.keys = {"w", "x", "w"};  // up and down keys change nothing for the mouths
    for (int frame = 0; frame < 2; ++frame) {
        layer.calls.clear();
        ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
        EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 2u);
        EXPECT_EQ(playerRoom(s), s.wormholeRoomA);
    }
    layer.keys = {"d"};
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    layer.calls.clear();
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 1u);
    EXPECT_EQ(playerRoom(s), s.wormholeRoomB);
    EXPECT_EQ(s.playerX, 55);
    EXPECT_EQ(s.playerY, 100);
}

TEST(WorldFrame, AJumpIntoTheSunsRoomIsKilledAtTheExitPointThatFrame) {
    // The sun 15 from the exit point (55, 100).
    GameState s = test::levelInPlay().playerAt(110, 100).sunAt(70, 100).mouthsIn({6, 6}, {1, 1});
    test::FakeLayer layer;
    layer.keys = {"d"};
    EXPECT_EQ(runFrame(s, layer), FrameOutcome::Killed);
    EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 1u);
    EXPECT_EQ(sunCalls(layer.calls), (Calls{"stop 1", "loop 1"}));
    EXPECT_EQ(layer.keys.size(), 1u);  // the frame ended before its poll window
}

TEST(WorldFrame, PlacementDisarmsAPendingExitCue) {
    GameState s = test::levelInPlay().playerAt(110, 100);
    s.wormholeRoomA = Room{6, 6};
    test::FakeLayer layer;
    for (int frame = 0; frame < 15; ++frame) runFrame(s, layer);
    ASSERT_EQ(s.exitCuePending, 1);
    ASSERT_EQ(s.exitCueFrames, 15);
    // one accepted attempt: player (5, 5), scanners (2, 2) (3, 3) (4, 4), mouths (6, 7) (8, 9)
    layer.drawResults = {5, 5, 2, 2, 3, 3, 4, 4, 6, 7, 8, 9};
    placeLevel(s, layer);
    ASSERT_TRUE(layer.drawResults.empty());
    EXPECT_EQ(s.exitCuePending, 0);
    EXPECT_EQ(s.exitCueFrames, 0);
    for (int frame = 0; frame < 30; ++frame) runFrame(s, layer);
    EXPECT_EQ(countOf(layer.calls, "play ewh.ogg"), 0u);
}

// --- whole games on the real presentation layer ---

int sign(std::int32_t v) { return (v > 0) - (v < 0); }

// The steering key for a move of (dx, dy), each -1, 0 or 1; "" for none.
const char* steeringKey(int dx, int dy) {
    static const char* const keys[3][3] = {{"q", "a", "z"}, {"w", "", "x"}, {"e", "d", "c"}};
    return keys[dx + 1][dy + 1];
}

// A player who walks room by room towards the sun, then in its room towards
// a spot `keepAway` pixels above or below it (0: onto the sun itself).
struct SunSeeker {
    const GameState& s;
    std::int32_t keepAway = 0;

    const char* nextKey() const {
        if (playerRoom(s) != sunRoom(s)) {
            return steeringKey(sign(s.sunRoomX - s.playerRoomX), sign(s.sunRoomY - s.playerRoomY));
        }
        const std::int32_t targetY = s.sunY + (s.sunY < 100 ? keepAway : -keepAway);
        return steeringKey(sign(s.sunX - s.playerX), sign(targetY - s.playerY));
    }
};

struct WholeGame : test::SpiedGame {
    bool steering = false;
    SunSeeker seeker{s};
    std::map<int, std::uint64_t> framesInLevel;

    // While steering, a key on every other poll, so that the key left queued
    // by the title drains away.
    void SetUp() override {
        playAtFramePace();
        rig.host.onYieldEvery = 2;
        rig.host.onYield = [this](std::uint64_t) {
            if (steering) rig.type(seeker.nextKey());
        };
    }

    void giveUpAfter(std::uint64_t frames, std::uint64_t limit) {
        if (frames < limit) return;
        ADD_FAILURE() << "the seeker never reached the sun";
        rig.layer.requestEnd();
    }
};

TEST_F(WholeGame, TheSunKillsASteeredPlayerAndTheGameEndsAtTheKilledScreen) {
    steering = true;
    spy.onFrameStart = [this] { giveUpAfter(++framesInLevel[s.level], 5000); };
    runGame(s, spy);

    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.playerRoomX, s.sunRoomX);
    EXPECT_EQ(s.playerRoomY, s.sunRoomY);
    EXPECT_LE(std::abs(s.playerX - s.sunX), 25);
    EXPECT_LE(std::abs(s.playerY - s.sunY), 25);
    EXPECT_EQ(s.sunContact, 1);
    EXPECT_TRUE(test::endedAfterAPrompt(spy));
    EXPECT_EQ(shownRow(1).substr(0, 35), "SUN HAS KILLED YOU !! Game Over :( ");
    EXPECT_EQ(shownRow(2).substr(0, 3), "?  ");
    // The sound was started as the player came in and is still on at the end.
    ASSERT_GE(sound().size(), 3u);
    ASSERT_EQ(soundCallsAtPrompts.size(), 1u);  // the killed screen's
    EXPECT_EQ(sound().size(), soundCallsAtPrompts[0]);
    const auto lastStop = std::find(sound().rbegin(), sound().rend(), "stop 1");
    const auto lastLoop = std::find(sound().rbegin(), sound().rend(), "loop 1");
    ASSERT_NE(lastLoop, sound().rend());
    EXPECT_LT(lastLoop - sound().rbegin(), lastStop - sound().rbegin());
    EXPECT_EQ(countOf(sound(), "loop 1"), 1u);
}

TEST_F(WholeGame, TheSunsSoundAndLegCarryOverALevelChange) {
    steering = true;
    seeker.keepAway = 60;
    GameState atLevelEnd;
    std::size_t soundCallsAtLevelTwo = 0;
    int contactFrames = 0;
    bool firstLegStepChecked = false;
    spy.onFrameStart = [&] {
        ++framesInLevel[s.level];
        if (s.level == 1) {
            giveUpAfter(framesInLevel[1], 5000);
            contactFrames = s.sunContact == 1 ? contactFrames + 1 : 0;
            if (contactFrames == 20) {
                // this frame completes the level, with the sun in the player's room
                s.timeLeft = 1;
                s.timeTick = 599;
                atLevelEnd = s;
            }
            return;
        }
        steering = false;
        if (framesInLevel[2] == 1) {
            soundCallsAtLevelTwo = sound().size();
            EXPECT_EQ(s.sunHeading, atLevelEnd.sunHeading);
            EXPECT_EQ(s.sunHeadingSet, atLevelEnd.sunHeadingSet);
            EXPECT_EQ(s.sunLegSteps, atLevelEnd.sunLegSteps);
            EXPECT_EQ(s.sunLegSet, atLevelEnd.sunLegSet);
            EXPECT_EQ(s.sunLegLength, atLevelEnd.sunLegLength);
            EXPECT_EQ(s.sunContact, 1);
            EXPECT_EQ(s.sunRoomX, 1);
            EXPECT_EQ(s.sunRoomY, 1);
        }
        if (framesInLevel[2] == 2) {
            // the first frame of the next level is the one that stops it
            EXPECT_EQ(sunCalls(sound(), soundCallsAtLevelTwo), Calls{"stop 1"});
        }
        if (!firstLegStepChecked && s.sunLegSteps != atLevelEnd.sunLegSteps) {
            // the first roaming step of level 2 goes on along the carried leg
            firstLegStepChecked = true;
            EXPECT_EQ(s.sunLegSteps, atLevelEnd.sunLegSteps + 1);
            const std::int32_t moved = std::abs(s.sunX - 100) + std::abs(s.sunY - 100);
            EXPECT_EQ(moved, 1);
            const std::int32_t expectX = 100 + (atLevelEnd.sunHeading == 0) - (atLevelEnd.sunHeading == 2);
            const std::int32_t expectY = 100 + (atLevelEnd.sunHeading == 1) - (atLevelEnd.sunHeading == 3);
            EXPECT_EQ(s.sunX, expectX);
            EXPECT_EQ(s.sunY, expectY);
        }
        if (framesInLevel[2] == 12) rig.layer.requestEnd();
    };
    runGame(s, spy);

    // The leg was under way, so carrying it over means something.
    ASSERT_EQ(atLevelEnd.sunLegSet, 1);
    ASSERT_GT(atLevelEnd.sunLegSteps, 0);
    EXPECT_TRUE(firstLegStepChecked);
    ASSERT_EQ(soundCallsAtPrompts.size(), 1u);  // the level-complete screen's
    const std::size_t soundCallsAtLevelEnd = soundCallsAtPrompts[0];
    ASSERT_GT(soundCallsAtLevelEnd, 0u);
    const Calls untilLevelEnd(sound().begin(), sound().begin() + static_cast<std::ptrdiff_t>(soundCallsAtLevelEnd));
    EXPECT_EQ(sunCalls(untilLevelEnd).back(), "loop 1");
    EXPECT_EQ(sunCalls(sound(), soundCallsAtLevelEnd).front(), "stop 1");
    // Nothing stopped it through the level-complete screen, the banner and the pause.
    EXPECT_EQ(soundCallsAtLevelTwo, soundCallsAtLevelEnd);
}

// 3600 frames leave the same remainder as 180 000 for every period from 3 to 8,
// so six levels of six countdown units step the sun as six full levels would.
TEST_F(WholeGame, SixLevelsToVictoryCarryTheSunsRhythmOver) {
    std::map<int, std::int32_t> counterAtLevelStart;
    std::map<int, std::int32_t> tickAtLevelStart;
    spy.onFrameStart = [&] {
        if (framesInLevel[s.level]++ == 0) {
            counterAtLevelStart[s.level] = s.sunStepCounter;
            tickAtLevelStart[s.level] = s.timeTick;
            s.timeLeft = 6;
        }
    };
    runGame(s, spy);

    EXPECT_EQ(s.level, 7);
    for (int level = 1; level <= 6; ++level) {
        EXPECT_EQ(framesInLevel[level], 3600u) << level;
        EXPECT_EQ(tickAtLevelStart[level], 0) << level;
    }
    EXPECT_EQ(counterAtLevelStart[1], 0);
    EXPECT_EQ(counterAtLevelStart[2], 0);
    for (int level = 3; level <= 6; ++level) EXPECT_EQ(counterAtLevelStart[level], 2) << level;
    EXPECT_TRUE(test::endedAfterAPrompt(spy));
    EXPECT_EQ(shownRow(1).substr(0, 40), "YOU HAVE WON THE SUN GAMES!! The End!!! ");
    EXPECT_EQ(sound().front(), "open sun.ogg -> 1");
    // The idle player never met the sun: each frame stopped a silent sound.
    EXPECT_EQ(countOf(sound(), "loop 1"), 0u);
    // The countdown ends each level's last frame before the contact step.
    EXPECT_EQ(countOf(sound(), "stop 1"), 6u * 3599u);
}

}  // namespace
}  // namespace qm

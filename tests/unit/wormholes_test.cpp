/*
 * Runs the scanner, wormhole and exit-cue steps on hand-built game states and checks both the
 * state they leave and the calls they make on a recording layer. The two mouths sit at the same
 * spot of different rooms, so a jump shows as a change of room and, off the centre line, of x. The
 * cue tests run the jump and the countdown as one frame, in that order, because the jump's own
 * frame counts as the first of twenty. Recorded calls pile up until a test clears them, so every
 * count depends on where that is done.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/steps.h"
#include "tests/support/fake_layer.h"
#include "tests/support/game_states.h"

namespace qm {
namespace {

using test::Calls;
using test::countOf;

// The mouths differ in both column and row, and neither shares a room with the scanner, so the
// calls of one object never mix with those of the other.
const Room mouthA{3, 4};
const Room mouthB{12, 9};

// A level's objects as placement leaves them, the player in `room`.
GameState levelWithPlayerAt(Room room, std::int32_t x, std::int32_t y) {
    // Scanner and mouths share the spot (100, 100): the player's offset from 100 decides whether
    // there is a touch, and the room decides what is touched.
    return test::stateWith()
        .playerIn(room)
        .playerAt(x, y)
        .scannerIn({2, 2}, {5, 6}, {7, 8})
        .scannerAt(100, 100)
        .mouthsIn(mouthA, mouthB)
        .wormholeAt(100, 100);
}

// The square reaches 5 from the centre on both axes, bounds included: 95 and 105 take the scanner,
// while 94 or 106 on one axis misses even with the other at 100.
TEST(Scanner, TouchSquareIncludesItsBounds) {
    struct Touch {
        std::int32_t x, y;
        bool takes;
    };
    const Touch cases[] = {
        {95, 105, true},  {105, 95, true},   {95, 95, true},   {105, 105, true},  {100, 100, true},
        {94, 100, false}, {106, 100, false}, {100, 94, false}, {100, 106, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        GameState s = levelWithPlayerAt(Room{5, 6}, c.x, c.y);
        test::FakeLayer layer;
        checkScannerRooms(s, layer);
        // The circle is expected on a miss too: drawing depends on the room, not on the touch.
        EXPECT_EQ(layer.callsStartingWith("circle").size(), 1u);
        EXPECT_EQ(layer.callsStartingWith("play"), c.takes ? Calls{"play incl.ogg"} : Calls{});
        EXPECT_EQ(s.scanEnabled, c.takes ? 1 : 0);
        EXPECT_EQ(s.scannerPresent, c.takes ? 0 : 1);
    }
}

TEST(Scanner, EachOfItsThreeRoomsHoldsIt) {
    for (Room room : {Room{2, 2}, Room{5, 6}, Room{7, 8}}) {
        GameState s = levelWithPlayerAt(room, 100, 100);
        test::FakeLayer layer;
        checkScannerRooms(s, layer);
        EXPECT_EQ(s.scannerPresent, 0) << room.column;
        EXPECT_EQ(layer.callsStartingWith("circle").size(), 1u);
    }
}

TEST(Scanner, ElsewhereNothingIsDrawnOrTaken) {
    // The first two rooms pair the column of one scanner room with the row of another, so a check
    // that matched column and row separately would fail here.
    for (Room room : {Room{2, 6}, Room{5, 2}, Room{21, 6}}) {
        GameState s = levelWithPlayerAt(room, 100, 100);
        test::FakeLayer layer;
        checkScannerRooms(s, layer);
        EXPECT_TRUE(layer.calls.empty());
        EXPECT_EQ(s.scannerPresent, 1);
    }
}

TEST(Scanner, TakenOncePerLevelFromAllThreeRooms) {
    GameState s = levelWithPlayerAt(Room{2, 2}, 100, 100);
    test::FakeLayer layer;
    checkScannerRooms(s, layer);
    // A copy, because the layer goes on recording. The player stays at (100, 100) in the rooms
    // below, so a scanner still present would add a circle and a cue.
    const Calls firstFrame = layer.calls;
    ASSERT_EQ(firstFrame.size(), 2u);
    EXPECT_EQ(firstFrame[0].rfind("circle", 0), 0u);  // drawn before the touch test
    EXPECT_EQ(firstFrame[1], "play incl.ogg");
    for (Room room : {Room{2, 2}, Room{5, 6}, Room{7, 8}}) {
        s.playerRoomX = room.column;
        s.playerRoomY = room.row;
        checkScannerRooms(s, layer);
    }
    EXPECT_EQ(layer.calls, firstFrame);
    EXPECT_EQ(s.scanEnabled, 1);
}

// The mouth's square reaches 15 from the centre, bounds included. The side of entry picks the
// exit: from x 101 the player comes out at 55, from 99 at 135, and y becomes 100. On a miss the
// position stays, so exitX repeats x there. Entry at exactly x 100 behaves differently and has its
// own tests.
TEST(Wormhole, TouchSquareIncludesItsBoundsAndPicksTheExit) {
    struct Jump {
        std::int32_t x, y;
        bool jumps;
        std::int32_t exitX;
    };
    const Jump cases[] = {
        {85, 115, true, 135},  {115, 85, true, 55},    {101, 100, true, 55}, {115, 115, true, 55},
        {99, 100, true, 135},  {85, 85, true, 135},    {84, 100, false, 84}, {116, 100, false, 116},
        {100, 84, false, 100}, {100, 116, false, 100},
    };
    // Both directions are tried because the step handles mouth A before mouth B, and a jump must
    // give the same exit either way.
    for (const Room& from : {mouthA, mouthB}) {
        const Room& to = from == mouthA ? mouthB : mouthA;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(from.column) + ": " + std::to_string(c.x) + "," + std::to_string(c.y));
            GameState s = levelWithPlayerAt(from, c.x, c.y);
            test::FakeLayer layer;
            checkWormholes(s, layer);
            const Room reached = playerRoom(s);
            EXPECT_EQ(reached, c.jumps ? to : from);
            EXPECT_EQ(s.playerX, c.exitX);
            EXPECT_EQ(s.playerY, c.jumps ? 100 : c.y);
            // One cue: the exit lies outside the other mouth's square.
            EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), c.jumps ? 1u : 0u);
        }
    }
}

TEST(Wormhole, MouthBSeesTheJumpThroughAInTheSameFrame) {
    // x 110 is right of the centre, so the exit is x 55, beyond the reach of B's square (85 to
    // 115). B is therefore drawn but does not send the player back.
    GameState s = levelWithPlayerAt(mouthA, 110, 95);
    test::FakeLayer layer;
    checkWormholes(s, layer);
    ASSERT_EQ(layer.calls.size(), 3u);
    EXPECT_EQ(layer.calls[0].rfind("circle", 0), 0u);
    EXPECT_EQ(layer.calls[1], "play wh.ogg");
    EXPECT_EQ(layer.calls[2], layer.calls[0]);  // mouth B drawn in its room, same spot
    EXPECT_EQ(playerRoom(s), mouthB);
    EXPECT_EQ(s.playerX, 55);
}

// With x at exactly 100 a jump leaves x unchanged and sets y to 100, which is inside the other
// mouth. A sends the player to B, and B, checked next, sends the player back to A: two cues and
// two circles a frame, ending where it began.
TEST(Wormhole, DeadCentreGoesBackAndForthUntilASideKeyMovesThePlayer) {
    GameState s = levelWithPlayerAt(mouthA, 100, 88);
    test::FakeLayer layer;
    for (int frame = 0; frame < 3; ++frame) {
        layer.calls.clear();
        checkWormholes(s, layer);
        EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 2u);
        EXPECT_EQ(layer.callsStartingWith("circle").size(), 2u);
        EXPECT_EQ(playerRoom(s), mouthA);
        EXPECT_EQ(s.playerX, 100);
        EXPECT_EQ(s.playerY, 100);
        s.playerY -= 3;  // up keys do not end it: each jump sets y back to 100
    }
    // At x 99 the jump from A leads to x 135, outside B's square, which breaks the cycle after a
    // single cue.
    s.playerX -= 1;  // "a"
    layer.calls.clear();
    checkWormholes(s, layer);
    EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 1u);
    EXPECT_EQ(playerRoom(s), mouthB);
    EXPECT_EQ(s.playerX, 135);
    EXPECT_EQ(s.playerY, 100);
}

// A is checked before B, so a player starting in B reaches A too late for A to act in that frame.
// The two jumps per frame begin with the next one.
TEST(Wormhole, DeadCentreOfBFirstCarriesToAThenRepeats) {
    GameState s = levelWithPlayerAt(mouthB, 100, 112);
    test::FakeLayer layer;
    checkWormholes(s, layer);
    EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 1u);
    EXPECT_EQ(playerRoom(s), mouthA);
    layer.calls.clear();
    checkWormholes(s, layer);
    EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 2u);
    EXPECT_EQ(playerRoom(s), mouthA);
}

TEST(Wormhole, ExitPointsNeverCrossAScreenEdge) {
    // The two ends of the square give the two exits: 85 leads to x 135 and 115 to x 55. Neither
    // may trigger a room change on top of the jump.
    for (std::int32_t x : {85, 115}) {
        GameState s = levelWithPlayerAt(mouthA, x, 100);
        test::FakeLayer layer;
        checkWormholes(s, layer);
        EXPECT_FALSE(crossPlayerEdge(s));
    }
}

// A frame's wormhole steps, as the frame runs them.
void wormholeFrame(GameState& s, Layer& layer) {
    // The jump has to come before the tick, so that the count already stands at 1 when the jump's
    // frame ends.
    checkWormholes(s, layer);
    tickExitCue(s, layer);
}

// Frames run, counting the jump's own frame as the first, until "ewh.ogg" plays.
int framesUntilExitCue(GameState& s, test::FakeLayer& layer, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
        // Searching from here on looks at this frame's calls alone, so a cue recorded by an
        // earlier run is not found again.
        const std::size_t before = layer.calls.size();
        wormholeFrame(s, layer);
        for (std::size_t i = before; i < layer.calls.size(); ++i) {
            if (layer.calls[i] == "play ewh.ogg") return frame;
        }
    }
    return -1;
}

TEST(ExitCue, PlaysOnceTwentyFramesAfterAJump) {
    GameState s = levelWithPlayerAt(mouthA, 110, 100);
    test::FakeLayer layer;
    EXPECT_EQ(framesUntilExitCue(s, layer, 100), 20);
    EXPECT_EQ(s.exitCuePending, 0);
    EXPECT_EQ(s.exitCueFrames, 0);
    // The player now rests at x 55 beside mouth B, so no new jump arms the cue, and a hundred more
    // frames stay silent.
    EXPECT_EQ(framesUntilExitCue(s, layer, 100), -1);
    EXPECT_EQ(countOf(layer.calls, "play ewh.ogg"), 1u);
}

TEST(ExitCue, AJumpWhilePendingStartsTheCountAgain) {
    GameState s = levelWithPlayerAt(mouthA, 110, 100);
    test::FakeLayer layer;
    for (int frame = 0; frame < 12; ++frame) wormholeFrame(s, layer);  // jump, then 11 frames beside B
    EXPECT_EQ(s.exitCueFrames, 12);
    s.playerX = 90;  // back into mouth B
    // The jump from B restarts the count at this call's first frame. Had it run on from 12, the
    // cue would have come at frame 8.
    EXPECT_EQ(framesUntilExitCue(s, layer, 100), 20);
    EXPECT_EQ(countOf(layer.calls, "play ewh.ogg"), 1u);
    EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 2u);
}

TEST(ExitCue, BackAndForthHearsItOnceAfterTheLastJump) {
    GameState s = levelWithPlayerAt(mouthA, 100, 100);
    test::FakeLayer layer;
    // Two jumps a frame make 100 cues in 50 frames. Each frame restarts the count, so it never
    // gets near 20.
    for (int frame = 0; frame < 50; ++frame) wormholeFrame(s, layer);
    EXPECT_EQ(countOf(layer.calls, "play ewh.ogg"), 0u);
    EXPECT_EQ(countOf(layer.calls, "play wh.ogg"), 100u);
    // The player stands in mouth A after every full round, so x 101 gives one last jump to B, from
    // which the twenty frames run.
    s.playerX = 101;
    EXPECT_EQ(framesUntilExitCue(s, layer, 100), 20);
    EXPECT_EQ(countOf(layer.calls, "play ewh.ogg"), 1u);
}

TEST(ExitCue, NothingPlaysWithoutAJump) {
    GameState s = levelWithPlayerAt(mouthA, 50, 50);
    test::FakeLayer layer;
    EXPECT_EQ(framesUntilExitCue(s, layer, 100), -1);
    EXPECT_EQ(layer.callsStartingWith("play").size(), 0u);
}

}  // namespace
}  // namespace qm

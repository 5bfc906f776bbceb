/*
 * Checks how the player and the sun pass from room to room, by setting a position and calling the
 * game's steps directly on a GameState. A crossing moves the position to the opposite side and
 * changes the room by one without folding it, so a room number can lie outside the grid until
 * wrapRooms runs. The later tests chain the two steps and show how an unfolded room escapes the
 * checks that compare rooms.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "game/steps.h"
#include "tests/support/fake_layer.h"
#include "tests/support/game_states.h"

namespace qm {
namespace {

// One spot and the result a crossing must give there. At x = -15 the position becomes 350 and the
// column falls by 1, while 355 becomes -12 and the column rises. Vertically -15 leads to 200 and
// 205 to -12; one pixel short of a limit nothing changes.
struct EdgeCase {
    std::int32_t x, y;
    bool crosses;
    std::int32_t expectX, expectY;
    std::int32_t columnChange, rowChange;
};

// The same limits and entry positions hold for the player and the sun.
const EdgeCase edgeCases[] = {
    {-14, 100, false, -14, 100, 0, 0}, {-15, 100, true, 350, 100, -1, 0}, {354, 100, false, 354, 100, 0, 0},
    {355, 100, true, -12, 100, +1, 0}, {100, -14, false, 100, -14, 0, 0}, {100, -15, true, 100, 200, 0, -1},
    {100, 204, false, 100, 204, 0, 0}, {100, 205, true, 100, -12, 0, +1}, {-14, 204, false, -14, 204, 0, 0},
    {354, -14, false, 354, -14, 0, 0},
};

TEST(EdgeCrossing, EachLimitCrossesThePlayerAndTheSunOnlyWhenPassed) {
    for (const auto& c : edgeCases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Both on the case's spot in one state: neither step reads the other's fields.
        GameState s = test::stateWith().playerIn({5, 6}).playerAt(c.x, c.y).sunIn({5, 6}).sunAt(c.x, c.y);
        EXPECT_EQ(crossPlayerEdge(s), c.crosses);
        crossSunEdges(s);
        const Room entered{5 + c.columnChange, 6 + c.rowChange};
        EXPECT_EQ(s.playerX, c.expectX);
        EXPECT_EQ(s.playerY, c.expectY);
        EXPECT_EQ(playerRoom(s), entered);
        EXPECT_EQ(s.sunX, c.expectX);
        EXPECT_EQ(s.sunY, c.expectY);
        EXPECT_EQ(sunRoom(s), entered);
    }
}

// The distance back follows from where a crossing sets the player down: leaving left lands on 350,
// five steps short of 355, and leaving right lands on -12, three short of -15. No landing spot
// lies on a limit, so a crossing does not set off the reverse one by itself.
TEST(PlayerCrossing, TurningBackNeedsFiveStepsAfterLeftOrTopAndThreeAfterRightOrBottom) {
    struct Back {
        std::int32_t x, y;          // just past an edge
        std::int32_t stepX, stepY;  // one step back the way the player came
        int stepsBack;
    };
    const Back cases[] = {
        {-15, 100, +1, 0, 5},
        {355, 100, -1, 0, 3},
        {100, -15, 0, +1, 5},
        {100, 205, 0, -1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        GameState s = test::stateWith().playerIn({5, 6}).playerAt(c.x, c.y);
        ASSERT_TRUE(crossPlayerEdge(s));
        int steps = 0;
        bool crossedBack = false;
        // The bound turns a crossing that never comes into a failed expectation instead of an
        // endless loop.
        while (!crossedBack && steps < 50) {
            s.playerX += c.stepX;
            s.playerY += c.stepY;
            ++steps;
            crossedBack = crossPlayerEdge(s);
        }
        EXPECT_EQ(steps, c.stepsBack);
        EXPECT_EQ(playerRoom(s), (Room{5, 6}));
    }
}

// The first call takes the right edge and leaves y at 205, still past the bottom limit, which the
// second call then takes. The third finds -12, -12 inside all limits.
TEST(PlayerCrossing, PastTwoEdgesCrossesOneEdgePerFrame) {
    GameState s = test::stateWith().playerIn({5, 6}).playerAt(355, 205);
    ASSERT_TRUE(crossPlayerEdge(s));
    EXPECT_EQ(s.playerX, -12);
    EXPECT_EQ(s.playerY, 205);
    EXPECT_EQ(playerRoom(s), (Room{6, 6}));
    ASSERT_TRUE(crossPlayerEdge(s));
    EXPECT_EQ(s.playerX, -12);
    EXPECT_EQ(s.playerY, -12);
    EXPECT_EQ(s.playerRoomY, 7);
    EXPECT_FALSE(crossPlayerEdge(s));
}

// The spot passes the left and top limits together; y staying at -15 tells which one won.
TEST(PlayerCrossing, LeftIsTestedBeforeTheOtherEdges) {
    GameState s = test::stateWith().playerAt(-15, -15);
    ASSERT_TRUE(crossPlayerEdge(s));
    EXPECT_EQ(s.playerX, 350);
    EXPECT_EQ(s.playerY, -15);
    EXPECT_EQ(playerRoom(s), (Room{-1, 0}));
}

// Unlike the player's step, one call here handles both axes: from room 1, 10 the sun goes to
// column 0 and row 11, and the fold turns the row into 1 but keeps column 0. The second half
// starts from that folded room and takes the opposite edges.
TEST(SunCrossing, CrossesBothAxesInOneFrameButEachAxisOnce) {
    GameState s = test::stateWith().sunIn({1, 10}).sunAt(-15, 205);
    crossSunEdges(s);
    EXPECT_EQ(s.sunX, 350);
    EXPECT_EQ(s.sunY, -12);
    EXPECT_EQ(sunRoom(s), (Room{0, 11}));
    wrapRooms(s);
    EXPECT_EQ(sunRoom(s), (Room{0, 1}));

    s.sunX = 355;
    s.sunY = -15;
    crossSunEdges(s);
    EXPECT_EQ(s.sunX, -12);
    EXPECT_EQ(s.sunY, 200);
    EXPECT_EQ(sunRoom(s), (Room{1, 0}));
}

using RoomField = std::int32_t GameState::*;

// The fold acts on single values and not as a remainder, so 22 and -2 stay as they are. Row 21 and
// column 11 are tried as well, to catch a border value applied to the wrong axis.
TEST(WorldWrap, FoldsOnlyTheExactBorderValues) {
    struct Wrap {
        const char* name;
        RoomField field;
        std::int32_t before, after;
    };
    const Wrap cases[] = {
        {"player column", &GameState::playerRoomX, 21, 1},  {"player column", &GameState::playerRoomX, -1, 20},
        {"player column", &GameState::playerRoomX, 22, 22}, {"player column", &GameState::playerRoomX, -2, -2},
        {"player column", &GameState::playerRoomX, 0, 0},   {"player column", &GameState::playerRoomX, 20, 20},
        {"player row", &GameState::playerRoomY, 11, 1},     {"player row", &GameState::playerRoomY, -1, 10},
        {"player row", &GameState::playerRoomY, 21, 21},    {"player row", &GameState::playerRoomY, 10, 10},
        {"sun column", &GameState::sunRoomX, 21, 1},        {"sun column", &GameState::sunRoomX, -1, 20},
        {"sun column", &GameState::sunRoomX, 11, 11},       {"sun row", &GameState::sunRoomY, 11, 1},
        {"sun row", &GameState::sunRoomY, -1, 10},          {"sun row", &GameState::sunRoomY, 21, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.before));
        GameState s = test::stateWith().playerIn({5, 5}).sunIn({5, 5});
        s.*c.field = c.before;
        wrapRooms(s);
        EXPECT_EQ(s.*c.field, c.after);
        for (RoomField other :
             {&GameState::playerRoomX, &GameState::playerRoomY, &GameState::sunRoomX, &GameState::sunRoomY}) {
            if (other != c.field) {
                EXPECT_EQ(s.*other, 5);
            }
        }
    }
}

// A move of the player along row 5: a crossing of the right or the left edge,
// from just past it, or the fold a frame without a crossing ends with.
enum class Move { crossRight, crossLeft, wrap };

struct WalkStep {
    Move move;
    std::int32_t columnAfter;
};

void expectWalkFromColumn20(std::initializer_list<WalkStep> walk) {
    GameState s = test::stateWith().playerIn({20, 5});
    int step = 0;
    for (const WalkStep& w : walk) {
        SCOPED_TRACE("step " + std::to_string(++step));
        if (w.move == Move::wrap) {
            wrapRooms(s);
        } else {
            // A crossing leaves the player at -12 or 350, inside the limits, so x is set past the
            // edge anew each time.
            s.playerX = w.move == Move::crossRight ? 355 : -15;
            ASSERT_TRUE(crossPlayerEdge(s));
        }
        EXPECT_EQ(s.playerRoomX, w.columnAfter);
    }
}

TEST(WorldWrap, WalkingRightRunsToTwentyThenOneAndLeftPassesColumnZero) {
    // Column 21 is held until the frame's wrap folds it.
    expectWalkFromColumn20({{Move::crossRight, 21},
                            {Move::wrap, 1},
                            {Move::crossLeft, 0},
                            {Move::wrap, 0},
                            {Move::crossLeft, -1},
                            {Move::wrap, 20}});
}

// Column 22 is beyond the one value the fold looks for on that side. Crossing left brings it back
// to 21, which the next wrap turns into 1.
TEST(WorldWrap, TwoCrossingsWithoutAWrapReachColumnTwentyTwoWhichStays) {
    // More than 360 pixels of steering in one poll window cross twice before a wrap.
    expectWalkFromColumn20(
        {{Move::crossRight, 21}, {Move::crossRight, 22}, {Move::wrap, 22}, {Move::crossLeft, 21}, {Move::wrap, 1}});
}

// A player just past the grid's border, in column 21 of row 5, with the
// sun, a scanner room and wormhole mouth A in column 1 of that row.
GameState playerHeldAtColumn21() {
    GameState s = test::levelInPlay().playerIn({21, 5}).sunIn({1, 5});
    s.scannerRooms[0] = Room{1, 5};
    s.wormholeRoomA = Room{1, 5};
    return s;
}

// Columns 21 and 1 become the same place only through the fold. Before it the three checks find no
// match, and their one call on the layer is a stop.
TEST(WorldWrap, UnwrappedPlayerRoomMatchesNothing) {
    GameState s = playerHeldAtColumn21();
    test::FakeLayer layer;
    checkScannerRooms(s, layer);
    checkWormholes(s, layer);
    EXPECT_FALSE(checkSunContact(s, layer));
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"stop 1"}));
    // The flag reads opposite to its name here: 1 while the player's room matches no scanner room,
    // 0 once it does.
    EXPECT_EQ(s.scannerPresent, 1);
    EXPECT_EQ(s.playerRoomX, 21);
    EXPECT_EQ(s.sunContact, 0);

    // Once folded, the same room holds all of them.
    wrapRooms(s);
    layer.calls.clear();
    checkScannerRooms(s, layer);
    EXPECT_EQ(s.scannerPresent, 0);
    EXPECT_EQ(layer.callsStartingWith("play").size(), 1u);
}

}  // namespace
}  // namespace qm

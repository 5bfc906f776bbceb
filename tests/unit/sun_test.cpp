/*
 * Drives the sun's frame steps on a hand-built GameState and compares the fields and the list of
 * layer calls they leave behind. A frame runs tickSun, then moveSun, then the player's own move,
 * then checkSunContact. The sunContact flag links them: checkSunContact sets it when player and
 * sun share a room, and tickSun clears it once their rooms differ. With the flag set and a shared
 * room the sun chases; apart, it roams in legs whose heading and length are drawn from the layer.
 * FakeLayer hands out the numbers in drawResults in order, so each test fixes the sun's course
 * beforehand.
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

const Room sunsRoom{4, 4};
// Another room of the sun's row: with the player there, the sun roams.
const Room roomAside{9, 4};

// The sun at (100, 100) in its room, its sound open, and the player at (x, y) in `playerRoom`.
test::StateBuilder sunAndPlayer(Room playerRoom, std::int32_t x, std::int32_t y) {
    // Sound handle 1 is what the "stop 1" and "loop 1" entries in the expected calls refer to.
    return test::stateWith().playerIn(playerRoom).playerAt(x, y).sunIn(sunsRoom).sunAt(100, 100).sunSound(1);
}

TEST(SunOpen, OpensSunOggIntoTheSunsHandle) {
    GameState s;
    test::FakeLayer layer;
    layer.nextHandle = 7;
    openSunSound(s, layer);
    EXPECT_EQ(s.sunSound, 7);
    EXPECT_EQ(layer.calls, (Calls{"open sun.ogg"}));
}

// The sun kills within 25 pixels on each axis, edges included: from 100, x = 75 and x = 125 kill,
// while 74 and 126 do not. Both axes must be in range, so (74, 100) is a miss although y matches
// exactly.
TEST(SunKill, BoundsAreInclusiveOnBothAxes) {
    struct Kill {
        std::int32_t x, y;
        bool killed;
    };
    const Kill cases[] = {
        {75, 125, true},  {125, 75, true},   {75, 75, true},   {125, 125, true},  {100, 100, true},
        {74, 100, false}, {126, 100, false}, {100, 74, false}, {100, 126, false}, {74, 126, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        GameState s = sunAndPlayer(sunsRoom, c.x, c.y);
        test::FakeLayer layer;
        EXPECT_EQ(checkSunContact(s, layer), c.killed);
        // Contact means sharing the room, not touching, so it is set for the misses too.
        EXPECT_EQ(s.sunContact, 1);
    }
}

// The player stands on the sun's exact pixel, so nothing but the room can prevent the kill. The
// neighbours differ in column alone, in row alone, and in both.
TEST(SunKill, NeedsTheSameRoomColumnAndRow) {
    for (Room neighbour : {Room{5, 4}, Room{4, 5}, Room{3, 3}}) {
        SCOPED_TRACE(std::to_string(neighbour.column) + "," + std::to_string(neighbour.row));
        GameState s = sunAndPlayer(neighbour, 100, 100);
        test::FakeLayer layer;
        EXPECT_FALSE(checkSunContact(s, layer));
        EXPECT_EQ(s.sunContact, 0);
        // Apart and without contact, the check stops the sound even though nothing started it
        // here.
        EXPECT_EQ(layer.calls, (Calls{"stop 1"}));
    }
}

// Contact starts at 1 in each case, so the test shows tickSun clearing it when column, row or both
// differ, and leaving it alone in the shared room.
TEST(SunTick, CountsAFrameAndClearsContactWhenEitherIndexDiffers) {
    struct Tick {
        Room player;
        std::int32_t contactAfter;
    };
    const Tick cases[] = {{{4, 4}, 1}, {{5, 4}, 0}, {{4, 5}, 0}, {{5, 5}, 0}};
    for (const auto& c : cases) {
        GameState s = sunAndPlayer(c.player, 100, 100);
        s.sunContact = 1;
        s.sunStepCounter = 3;
        tickSun(s);
        EXPECT_EQ(s.sunStepCounter, 4);
        EXPECT_EQ(s.sunContact, c.contactAfter);
    }
}

// The count runs 1, 2, 3 and goes back to 0 with the step, so nine frames give steps in frames 3,
// 6 and 9. The player is 50 pixels off on both axes, so each chase step changes x and a changed
// sunX is enough to detect one.
TEST(SunMove, StepsOnlyWhenTheCounterReachesThePeriod) {
    GameState s = sunAndPlayer(sunsRoom, 150, 150);
    s.sunContact = 1;
    s.sunStepPeriod = 3;
    test::FakeLayer layer;
    int steps = 0;
    for (int frame = 1; frame <= 9; ++frame) {
        tickSun(s);
        std::int32_t before = s.sunX;
        moveSun(s, layer);
        if (s.sunX != before) {
            ++steps;
            EXPECT_EQ(frame % 3, 0) << "frame " << frame;
            EXPECT_EQ(s.sunStepCounter, 0);
        }
    }
    EXPECT_EQ(steps, 3);
}

TEST(SunChase, OnePixelPerAxisAndNoneOnAnEqualAxis) {
    struct Chase {
        std::int32_t playerX, playerY, sunX, sunY;
    };
    const Chase cases[] = {
        {150, 150, 101, 101}, {50, 50, 99, 99},     {150, 50, 101, 99},   {100, 150, 100, 101},
        {100, 50, 100, 99},   {150, 100, 101, 100}, {100, 100, 100, 100}, {101, 99, 101, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.playerX) + "," + std::to_string(c.playerY));
        GameState s = sunAndPlayer(sunsRoom, c.playerX, c.playerY).sunLeg(2, 17, 300);
        s.sunContact = 1;
        // The counter is already at the period, so moveSun steps at once without a tickSun before
        // it.
        s.sunStepPeriod = 8;
        s.sunStepCounter = 8;
        test::FakeLayer layer;
        moveSun(s, layer);
        EXPECT_EQ(s.sunX, c.sunX);
        EXPECT_EQ(s.sunY, c.sunY);
        EXPECT_EQ(s.sunStepCounter, 0);
        // A chase leaves the roaming leg as it was and draws nothing.
        EXPECT_TRUE(layer.calls.empty());
        EXPECT_EQ(s.sunHeading, 2);
        EXPECT_EQ(s.sunLegSteps, 17);
        EXPECT_EQ(s.sunLegLength, 300);
    }
}

// Records, at each reseeded draw, the sun's x and the leg's step count.
class DrawProbe : public test::FakeLayer {
public:
    // Must be set before the first draw, since reseededDraw reads through it unchecked. The state
    // is only borrowed and has to outlive the draws.
    const GameState* state = nullptr;
    std::vector<std::pair<std::int32_t, std::int32_t>> seenAtDraw;  // sunX, sunLegSteps
    int reseededDraw(int n) override {
        seenAtDraw.emplace_back(state->sunX, state->sunLegSteps);
        return FakeLayer::reseededDraw(n);
    }
};

// Putting the counter at the period makes each call exactly one step. No tickSun or
// checkSunContact runs, so sunContact stays as the test left it, and with contact set in the sun's
// room this step is a chase.
void takeRoamingStep(GameState& s, Layer& layer) {
    s.sunStepPeriod = 3;
    s.sunStepCounter = 3;
    moveSun(s, layer);
}

TEST(SunRoam, FirstStepOfALegDrawsHeadingBeforeTheMoveAndLengthAfterTheCount) {
    GameState s = sunAndPlayer(roomAside, 100, 100);
    DrawProbe layer;
    layer.state = &s;
    // Handed out in order: heading 2, which is left, then length 321.
    layer.drawResults = {2, 321};
    takeRoamingStep(s, layer);
    EXPECT_EQ(layer.calls, (Calls{"draw 4", "draw 600"}));
    ASSERT_EQ(layer.seenAtDraw.size(), 2u);
    EXPECT_EQ(layer.seenAtDraw[0], std::make_pair(100, 0));  // before the move
    EXPECT_EQ(layer.seenAtDraw[1], std::make_pair(99, 1));   // after the move and the count
    EXPECT_EQ(s.sunHeading, 2);
    EXPECT_EQ(s.sunLegLength, 321);
    EXPECT_EQ(s.sunHeadingSet, 1);
    EXPECT_EQ(s.sunLegSet, 1);

    // The second step of the same leg draws nothing and keeps the heading, taking x from 99 to 98.
    layer.calls.clear();
    takeRoamingStep(s, layer);
    EXPECT_TRUE(layer.calls.empty());
    EXPECT_EQ(s.sunX, 98);
    EXPECT_EQ(s.sunLegSteps, 2);
}

// Headings 0 to 3 are right, down, left and up, with y growing downwards.
TEST(SunRoam, EachHeadingMovesOnePixel) {
    struct Heading {
        int heading;
        std::int32_t x, y;
    };
    const Heading cases[] = {{0, 101, 100}, {1, 100, 101}, {2, 99, 100}, {3, 100, 99}};
    for (const auto& c : cases) {
        GameState s = sunAndPlayer(roomAside, 100, 100);
        test::FakeLayer layer;
        layer.drawResults = {c.heading, 500};
        takeRoamingStep(s, layer);
        EXPECT_EQ(s.sunX, c.x) << c.heading;
        EXPECT_EQ(s.sunY, c.y) << c.heading;
    }
}

// A leg ends when its step count reaches the drawn length plus 200: length 0 gives 200 steps,
// length 599 gives 799.
TEST(SunRoam, LegsLastLengthPlusTwoHundredSteps) {
    for (int length : {0, 599}) {
        SCOPED_TRACE(length);
        GameState s = sunAndPlayer(roomAside, 100, 100);
        test::FakeLayer layer;
        // Two pairs of heading and length: the leg under test goes right, the one after it goes
        // down with length 5.
        layer.drawResults = {0, length, 1, 5};
        const int legSteps = length + 200;
        // Stops one step short of the end, so that the leg can be seen still in force.
        for (int step = 1; step < legSteps; ++step) takeRoamingStep(s, layer);
        EXPECT_EQ(s.sunLegSteps, legSteps - 1);
        EXPECT_EQ(s.sunHeadingSet, 1);
        EXPECT_EQ(s.sunLegSet, 1);
        // The last step still moves the sun before the leg is cleared: for length 0, x ends at
        // 300.
        takeRoamingStep(s, layer);
        EXPECT_EQ(s.sunX, 100 + legSteps);
        EXPECT_EQ(s.sunLegSteps, 0);
        EXPECT_EQ(s.sunHeadingSet, 0);
        EXPECT_EQ(s.sunLegSet, 0);
        EXPECT_EQ(layer.calls, (Calls{"draw 4", "draw 600"}));
        // The next step starts a new leg with its two draws.
        takeRoamingStep(s, layer);
        EXPECT_EQ(layer.calls, (Calls{"draw 4", "draw 600", "draw 4", "draw 600"}));
        EXPECT_EQ(s.sunY, 101);
        EXPECT_EQ(s.sunLegLength, 5);
    }
}

// Fifty steps right bring the sun to (150, 100), a quarter of a 200-step leg. Ten chase steps
// towards (100, 150) then lead to (140, 110), and the remaining 150 roaming steps end at x = 290.
// Two draws in all show that the leg was resumed, not redrawn.
TEST(SunRoam, AChaseInterruptsALegWithoutChangingIt) {
    GameState s = sunAndPlayer(roomAside, 100, 150);
    test::FakeLayer layer;
    layer.drawResults = {0, 0};
    for (int i = 0; i < 50; ++i) takeRoamingStep(s, layer);
    s.playerRoomX = sunsRoom.column;
    // Set by hand together with the room, because takeRoamingStep does not update contact.
    s.sunContact = 1;
    for (int i = 0; i < 10; ++i) takeRoamingStep(s, layer);
    EXPECT_EQ(s.sunX, 150 - 10);
    EXPECT_EQ(s.sunY, 110);
    s.playerRoomX = roomAside.column;
    s.sunContact = 0;
    for (int i = 0; i < 150; ++i) takeRoamingStep(s, layer);
    EXPECT_EQ(s.sunX, 290);
    EXPECT_EQ(s.sunLegSteps, 0);
    EXPECT_EQ(layer.calls.size(), 2u);
}

// One frame's sun steps: tickSun, moveSun, then whatever moves the player,
// then checkSunContact.
template <typename Between>
bool sunFrame(GameState& s, Layer& layer, Between between) {
    // This order makes contact lag behind the player. He enters after moveSun has run, so the
    // entering frame still roams and the chase begins in the next. When he leaves, contact lasts
    // until the next frame's tickSun.
    tickSun(s);
    moveSun(s, layer);
    between(s);
    return checkSunContact(s, layer);
}

TEST(SunContact, EnteringFrameRoamsThenStopsAndStartsTheSoundOnce) {
    // In the room above the sun's, about to cross its bottom edge.
    GameState s = sunAndPlayer({4, 3}, 300, 205);
    // A period of 1 makes every frame a step.
    s.sunStepPeriod = 1;
    test::FakeLayer layer;
    layer.drawResults = {3, 400};
    EXPECT_FALSE(sunFrame(s, layer, [](GameState& g) { ASSERT_TRUE(crossPlayerEdge(g)); }));
    // The step of the entering frame was a roaming one, up, away from the player.
    EXPECT_EQ(s.sunY, 99);
    EXPECT_EQ(s.playerRoomY, 4);
    EXPECT_EQ(s.sunContact, 1);
    // The draws come from moveSun. checkSunContact then stops the sound before looping it.
    EXPECT_EQ(layer.calls, (Calls{"draw 4", "draw 600", "stop 1", "loop 1"}));

    // While contact lasts the sound is left looping; the sun now chases.
    layer.calls.clear();
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(sunFrame(s, layer, [](GameState&) {}));
    EXPECT_TRUE(layer.calls.empty());
    // Five chase steps: x from 100 to 105 towards 300, and y from 99 to 94, as crossing the bottom
    // edge put the player near the top of the new room.
    EXPECT_EQ(s.sunX, 105);
    EXPECT_EQ(s.sunY, 94);

    // The frame in which the player leaves: the sound goes on to its end.
    EXPECT_FALSE(sunFrame(s, layer, [](GameState& g) { g.playerRoomX = 5; }));
    EXPECT_TRUE(layer.calls.empty());
    // Contact is still 1 because tickSun ran before the player left, and while it is 1
    // checkSunContact does not stop the sound.
    EXPECT_EQ(s.sunContact, 1);
    // The frame after parting stops it, and every frame apart stops it again.
    EXPECT_FALSE(sunFrame(s, layer, [](GameState&) {}));
    EXPECT_EQ(layer.calls, (Calls{"stop 1"}));
    EXPECT_EQ(s.sunContact, 0);
    EXPECT_FALSE(sunFrame(s, layer, [](GameState&) {}));
    EXPECT_EQ(layer.calls, (Calls{"stop 1", "stop 1"}));
    // Apart again, the sun went back to its leg: up, as before the chase.
    EXPECT_EQ(s.sunX, 106);
    // From (105, 94), the leaving frame still chased, to (106, 93). The two frames apart then went
    // up to 92 and 91.
    EXPECT_EQ(s.sunY, 91);
}

TEST(SunContact, ReenteringAfterPartingStartsTheSoundAgain) {
    GameState s = sunAndPlayer(sunsRoom, 300, 300);
    // Five frames never reach a period of 100, so the sun stands still and no draws mix with the
    // sound calls.
    s.sunStepPeriod = 100;
    test::FakeLayer layer;
    auto stay = [](GameState&) {};
    sunFrame(s, layer, stay);
    sunFrame(s, layer, [](GameState& g) { g.playerRoomX = 5; });
    sunFrame(s, layer, stay);
    sunFrame(s, layer, [](GameState& g) { g.playerRoomX = 4; });
    sunFrame(s, layer, stay);
    // By frame: stop and loop on the first contact, nothing while leaving, a stop apart, stop and
    // loop on re-entry, then nothing.
    EXPECT_EQ(layer.calls, (Calls{"stop 1", "loop 1", "stop 1", "stop 1", "loop 1"}));
}

// The room changes after tickSun and the player is already on the sun, so one check must both
// start the sound and report the kill. A kill returned before the sound calls would fail here.
TEST(SunContact, KillInTheEnteringFrameStillStartsTheSound) {
    GameState s = sunAndPlayer({3, 4}, 100, 100);
    test::FakeLayer layer;
    tickSun(s);
    s.playerRoomX = sunsRoom.column;
    EXPECT_TRUE(checkSunContact(s, layer));
    EXPECT_EQ(layer.calls, (Calls{"stop 1", "loop 1"}));
}

}  // namespace
}  // namespace qm

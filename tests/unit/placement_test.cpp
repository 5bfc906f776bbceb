#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/steps.h"
#include "present/random.h"
#include "tests/support/fake_layer.h"
#include "tests/support/game_states.h"
#include "tests/support/scripted_devices.h"

namespace qm {
namespace {

// The twelve results of one attempt, in the order the attempt draws them:
// player column and row, three scanner rooms, mouth A, mouth B (column, row each).
using Attempt = std::array<int, 12>;

// Read in pairs: player (5,7), scanners (3,3), (4,4) and (6,6), mouths (3,4) and (12,9). The
// rejection cases below are this attempt with a single rule broken.
const Attempt acceptable{5, 7, 3, 3, 4, 4, 6, 6, 3, 4, 12, 9};

// The rooms an attempt places, in the order it draws them.
enum class Placed { player, scanner1, scanner2, scanner3, mouthA, mouthB };

// The acceptable attempt with one of its rooms drawn elsewhere.
Attempt acceptableWith(Placed placed, Room room) {
    Attempt attempt = acceptable;
    const auto column = 2 * static_cast<std::size_t>(placed);
    attempt[column] = room.column;
    attempt[column + 1] = room.row;
    return attempt;
}

// Flattens the attempts into the layer's queue in draw order. Enough attempts must be queued to
// end with an acceptable one, as placeLevel goes on drawing until one passes.
void script(test::FakeLayer& layer, const std::vector<Attempt>& attempts) {
    for (const Attempt& attempt : attempts) {
        for (int value : attempt) layer.drawResults.push_back(value);
    }
}

// Every placement rule, and every field a placement fixes.
void expectValidPlacement(const GameState& s) {
    EXPECT_EQ(s.playerX, 100);
    EXPECT_EQ(s.playerY, 100);
    // The player's lower bound is 2, not 1 as for the scanners and mouths, so the player never
    // starts in the column or row of the sun's room (1,1).
    EXPECT_GE(s.playerRoomX, 2);
    EXPECT_LE(s.playerRoomX, 20);
    EXPECT_GE(s.playerRoomY, 2);
    EXPECT_LE(s.playerRoomY, 10);
    EXPECT_EQ(s.sunRoomX, 1);
    EXPECT_EQ(s.sunRoomY, 1);
    EXPECT_EQ(s.sunX, 100);
    EXPECT_EQ(s.sunY, 100);
    EXPECT_EQ(s.timeLeft, 300);
    EXPECT_EQ(s.scannerPresent, 1);
    EXPECT_EQ(s.scanEnabled, 0);
    EXPECT_EQ(s.scannerX, 100);
    EXPECT_EQ(s.scannerY, 100);
    EXPECT_EQ(s.wormholeX, 100);
    EXPECT_EQ(s.wormholeY, 100);
    EXPECT_EQ(s.exitCuePending, 0);
    EXPECT_EQ(s.exitCueFrames, 0);
    const auto& scanners = s.scannerRooms;
    // Only scanners are compared with scanners here; a scanner may share a room with a mouth, the
    // player or the sun.
    EXPECT_NE(scanners[0], scanners[1]);
    EXPECT_NE(scanners[0], scanners[2]);
    EXPECT_NE(scanners[1], scanners[2]);
    for (const Room& room : {scanners[0], scanners[1], scanners[2], s.wormholeRoomA, s.wormholeRoomB}) {
        EXPECT_GE(room.column, 1);
        EXPECT_LE(room.column, 20);
        EXPECT_GE(room.row, 1);
        EXPECT_LE(room.row, 10);
    }
    // The whole room is compared, so mouths in the same column or the same row pass.
    EXPECT_NE(s.wormholeRoomA, s.wormholeRoomB);
}

// A valid placement, of the rooms the attempt drew.
void expectPlacementOf(const GameState& s, const Attempt& v) {
    expectValidPlacement(s);
    EXPECT_EQ(s.playerRoomX, v[0]);
    EXPECT_EQ(s.playerRoomY, v[1]);
    EXPECT_EQ(s.scannerRooms[0], (Room{v[2], v[3]}));
    EXPECT_EQ(s.scannerRooms[1], (Room{v[4], v[5]}));
    EXPECT_EQ(s.scannerRooms[2], (Room{v[6], v[7]}));
    EXPECT_EQ(s.wormholeRoomA, (Room{v[8], v[9]}));
    EXPECT_EQ(s.wormholeRoomB, (Room{v[10], v[11]}));
}

// A state as the end of a level may leave it: every placement field off its start value.
GameState leftOverState() {
    GameState s = test::stateWith()
                      .atLevel(3, 6)
                      .playerIn({21, -1})
                      .playerAt(-7, 260)
                      .sunIn({9, 4})
                      .sunAt(33, 44)
                      .sunLeg(3, 250, 123)
                      .sunSound(4)
                      .countdown(17)
                      .scannerTaken()
                      .exitCueArmed(13);
    s.sunStepCounter = 2;
    s.sunContact = 1;
    s.starX = 299;
    s.starY = 5;
    s.keyText = "q";
    return s;
}

// Guards against a placement that resets the whole state instead of its own fields. The caller
// must copy the state before calling placeLevel, or the comparison is of the new state with
// itself.
void expectCarriedOver(const GameState& after, const GameState& before) {
    EXPECT_EQ(after.level, before.level);
    EXPECT_EQ(after.sunStepPeriod, before.sunStepPeriod);
    EXPECT_EQ(after.sunStepCounter, before.sunStepCounter);
    EXPECT_EQ(after.sunContact, before.sunContact);
    EXPECT_EQ(after.sunHeadingSet, before.sunHeadingSet);
    EXPECT_EQ(after.sunHeading, before.sunHeading);
    EXPECT_EQ(after.sunLegSteps, before.sunLegSteps);
    EXPECT_EQ(after.sunLegSet, before.sunLegSet);
    EXPECT_EQ(after.sunLegLength, before.sunLegLength);
    EXPECT_EQ(after.sunSound, before.sunSound);
    EXPECT_EQ(after.timeTick, before.timeTick);
    EXPECT_EQ(after.starX, before.starX);
    EXPECT_EQ(after.starY, before.starY);
    EXPECT_EQ(after.starCount, before.starCount);
    EXPECT_EQ(after.keyText, before.keyText);
    EXPECT_EQ(after.pollCount, before.pollCount);
}

// Builds the complete call record for a number of attempts: six column and row pairs each, so two
// attempts give 24 entries. Comparing it with layer.calls also shows that no attempt stops drawing
// early and that no other recorded call comes in between.
std::vector<std::string> drawsOfAttempts(int attempts) {
    std::vector<std::string> draws;
    for (int a = 0; a < attempts; ++a) {
        for (int d = 0; d < 6; ++d) {
            draws.push_back("draw 21");  // a column
            draws.push_back("draw 11");  // then its row
        }
    }
    return draws;
}

// --- with a scripted layer ----------------------------------------------------

TEST(PlaceLevel, AcceptedFirstAttemptStoresItsDrawsInOrder) {
    test::FakeLayer layer;
    script(layer, {acceptable});
    GameState s = leftOverState();
    const GameState before = s;
    placeLevel(s, layer);
    EXPECT_EQ(layer.calls, drawsOfAttempts(1));
    expectPlacementOf(s, acceptable);
    expectCarriedOver(s, before);
}

TEST(PlaceLevel, EachRuleRejectsAnAttemptThatLeavesNoTrace) {
    struct Case {
        const char* rule;
        Placed moved;  // the one room drawn elsewhere than in the acceptable attempt
        Room to;
    };
    const Case cases[] = {
        {"mouth A in column 0", Placed::mouthA, {0, 4}},
        {"mouth A in row 0", Placed::mouthA, {3, 0}},
        {"mouth B in column 0", Placed::mouthB, {0, 9}},
        {"mouth B in row 0", Placed::mouthB, {12, 0}},
        {"mouths in one room", Placed::mouthB, {3, 4}},
        {"scanners 1 and 2 in one room", Placed::scanner2, {3, 3}},
        {"scanners 1 and 3 in one room", Placed::scanner3, {3, 3}},
        {"scanners 3 and 2 in one room", Placed::scanner3, {4, 4}},
        {"scanner 1 in column 0", Placed::scanner1, {0, 3}},
        {"scanner 1 in row 0", Placed::scanner1, {3, 0}},
        {"scanner 2 in column 0", Placed::scanner2, {0, 4}},
        {"scanner 2 in row 0", Placed::scanner2, {4, 0}},
        {"scanner 3 in column 0", Placed::scanner3, {0, 6}},
        {"scanner 3 in row 0", Placed::scanner3, {6, 0}},
        {"player in column 1", Placed::player, {1, 7}},
        {"player in column 0", Placed::player, {0, 7}},
        {"player in row 1", Placed::player, {5, 1}},
        {"player in row 0", Placed::player, {5, 0}},
    };
    const Attempt second{2, 2, 20, 10, 1, 1, 7, 2, 20, 1, 1, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        test::FakeLayer layer;
        script(layer, {acceptableWith(c.moved, c.to), second});
        GameState s = leftOverState();
        placeLevel(s, layer);
        EXPECT_EQ(layer.calls, drawsOfAttempts(2));
        expectPlacementOf(s, second);
    }
}

// The counterpart of the test above: it fails if placeLevel becomes stricter than the rules. Rooms
// count as equal only when both column and row agree, so scanners at (3,3), (3,4) and (4,3) are
// three different rooms.
TEST(PlaceLevel, CombinationsTheRulesLeaveOpenAreAccepted) {
    struct Case {
        const char* combination;
        Attempt attempt;
    };
    const Case cases[] = {
        {"a scanner and a mouth share a room", {5, 7, 3, 4, 4, 4, 6, 6, 3, 4, 12, 9}},
        {"a scanner in the player's room", {5, 7, 5, 7, 4, 4, 6, 6, 3, 4, 12, 9}},
        {"a mouth in the player's room", {5, 7, 3, 3, 4, 4, 6, 6, 5, 7, 12, 9}},
        {"a scanner and a mouth in the sun's room", {5, 7, 1, 1, 4, 4, 6, 6, 1, 1, 12, 9}},
        {"mouths in one column", {5, 7, 3, 3, 4, 4, 6, 6, 3, 4, 3, 9}},
        {"mouths in one row", {5, 7, 3, 3, 4, 4, 6, 6, 3, 4, 12, 4}},
        {"scanners in one column and one row", {5, 7, 3, 3, 3, 4, 4, 3, 3, 4, 12, 9}},
        {"the far corner", {20, 10, 20, 10, 19, 10, 20, 9, 20, 10, 19, 9}},
    };
    for (const Case& c : cases) {
        test::FakeLayer layer;
        script(layer, {c.attempt});
        GameState s;
        placeLevel(s, layer);
        // Twelve calls mean that the first attempt was accepted; one more attempt would make it
        // 24.
        EXPECT_EQ(layer.calls.size(), 12u) << c.combination;
        expectValidPlacement(s);
    }
}

TEST(PlaceLevel, KeepsTryingWithoutALimit) {
    test::FakeLayer layer;
    std::vector<Attempt> attempts(40, acceptableWith(Placed::mouthB, {0, 9}));
    attempts.push_back(acceptable);
    script(layer, attempts);
    GameState s;
    placeLevel(s, layer);
    EXPECT_EQ(layer.calls, drawsOfAttempts(41));
    EXPECT_TRUE(layer.drawResults.empty());
    EXPECT_EQ(s.wormholeRoomB, (Room{12, 9}));
}

// --- on the real presentation layer, with scripted clock readings -------------

bool acceptedBy(const Attempt& v) {
    // States the rules a second time, apart from placeLevel, so that a prediction does not lean on
    // the code under test. Each room starts at an even index: the scanners at 2, 4 and 6, the
    // mouths at 8 and 10. Upper limits need no check, as the draws go no higher than 20 and 10.
    auto room = [&](std::size_t i) { return Room{v[i], v[i + 1]}; };
    const Room s1 = room(2), s2 = room(4), s3 = room(6), a = room(8), b = room(10);
    auto onEdgeLine = [](Room r) { return r.column == 0 || r.row == 0; };
    return !onEdgeLine(a) && !onEdgeLine(b) && a != b && s1 != s2 && s1 != s3 && s3 != s2 && !onEdgeLine(s1) &&
           !onEdgeLine(s2) && !onEdgeLine(s3) && v[0] >= 2 && v[1] >= 2;
}

// What the real layer should do while the clock stands at one reading: the
// pinned generator's draws, taken twelve at a time until an attempt passes.
struct Prediction {
    // Kept apart from the accepted attempt so that a test can search for a reading by what its
    // first attempt holds.
    Attempt first{};
    Attempt accepted{};
    int attempts = 0;
    std::uint32_t finalState = 0;
};

// Runs a fresh generator from startState with the time held still, as the layer's clock stands
// still during one placement. The result matches the layer only if both begin from the same state
// and reading.
Prediction predictPlacement(std::uint32_t startState, double seconds) {
    Generator generator;
    generator.setState(startState);
    Prediction prediction;
    do {
        Attempt attempt;
        // Even positions are columns and draw from 21, odd ones are rows and draw from 11; the
        // order matters, since each draw moves the generator on.
        for (std::size_t i = 0; i < attempt.size(); ++i) attempt[i] = generator.draw(i % 2 == 0 ? 21 : 11, seconds);
        // The count is still 0 here only on the first pass, so first is stored once; the increment
        // happens either way.
        if (prediction.attempts++ == 0) prediction.first = attempt;
        prediction.accepted = attempt;
    } while (!acceptedBy(prediction.accepted) && prediction.attempts < 1000);
    prediction.finalState = generator.state();
    return prediction;
}

// Eight hours in milliseconds, 28800000.
constexpr ClockReference eightInTheMorning{8 * 3600 * 1000, 0};

TEST(PlaceLevelOnTheLayer, MouthInColumnZeroFirstThenTheSecondAttempt) {
    // A later level's placement starts from another low byte; from low byte 1 a
    // reading is found at which mouth A falls in column 0 and the next attempt passes.
    const std::uint32_t startState = Generator::initialState + 1;
    // Zero stands for "not found" and also ends the search loop, which is why the readings start
    // at 55 and not at 0.
    std::uint32_t reading = 0;
    Prediction predicted;
    for (std::uint32_t ms = 55; ms < 600'000 && reading == 0; ms += 55) {
        predicted = predictPlacement(startState, clockSeconds(eightInTheMorning, ms));
        // Index 8 is mouth A's column. Exactly two attempts are asked for, so that the count of 24
        // draws below holds.
        if (predicted.first[8] == 0 && predicted.attempts == 2) reading = ms;
    }
    // An ASSERT, because without a reading the comparisons below would be made against an
    // unrelated prediction.
    ASSERT_NE(reading, 0u) << "no clock reading in ten minutes gives that first attempt";

    auto rig = std::make_unique<test::ScriptedRig>(eightInTheMorning);
    // State and clock must both be set before placeLevel draws, to the values the prediction used.
    rig->layer.generator().setState(startState);
    rig->host.now = reading;
    GameState s = leftOverState();
    const GameState before = s;
    placeLevel(s, rig->layer);
    expectPlacementOf(s, predicted.accepted);
    expectCarriedOver(s, before);
    // Exactly 24 draws: the low byte has run 24 steps of its own cycle, and the
    // whole state is the one the 24 predicted draws left.
    std::uint32_t lowByte = startState & 0xFF;
    // One step of the low byte per draw: 1 gives 253 + 195 = 448, which is 192 modulo 256, and 192
    // gives 131. This cycle visits all 256 values before it repeats, so the result after 24 steps
    // cannot be mistaken for that of 12 or 36.
    for (int i = 0; i < 24; ++i) lowByte = (253 * lowByte + 195) % 256;
    EXPECT_EQ(rig->layer.generator().state() & 0xFF, lowByte);
    EXPECT_EQ(rig->layer.generator().state(), predicted.finalState);
}

TEST(PlaceLevelOnTheLayer, FirstLevelWithAMouthInColumnZeroTakesSixAttempts) {
    // From the initial low byte 0, a standing clock and mouth A in column 0 on the
    // first attempt, the draws of one tick reject four more attempts.
    std::uint32_t reading = 0;
    Prediction predicted;
    for (std::uint32_t ms = 55; ms < 600'000 && reading == 0; ms += 55) {
        predicted = predictPlacement(Generator::initialState, clockSeconds(eightInTheMorning, ms));
        if (predicted.first[8] == 0) reading = ms;
    }
    ASSERT_NE(reading, 0u);
    // The search asks only for mouth A in column 0, so the number of attempts is a result checked
    // here: the first, four more rejected and the sixth accepted.
    EXPECT_EQ(predicted.attempts, 6);

    auto rig = std::make_unique<test::ScriptedRig>(eightInTheMorning);
    rig->host.now = reading;
    GameState s;
    placeLevel(s, rig->layer);
    expectPlacementOf(s, predicted.accepted);
    // Equal states show that the layer made the predicted draws and none beyond them.
    EXPECT_EQ(rig->layer.generator().state(), predicted.finalState);
}

TEST(PlaceLevelOnTheLayer, EveryAcceptedPlacementObeysTheRules) {
    // Readings through the whole day, midnight and the late hours with their coarse seeds included.
    auto rig = std::make_unique<test::ScriptedRig>(ClockReference{0, 0});
    // The step gives 70 readings, the last at 85185123 ms. The rig lives through the loop, so each
    // placement goes on from the generator state the one before left.
    for (std::uint32_t ms = 0; ms < 86'400'000; ms += 1'234'567) {
        rig->host.now = ms;
        // Made anew for each reading, so a field that placeLevel fails to set cannot pass on a
        // value left by the previous placement.
        GameState s = leftOverState();
        const GameState before = s;
        placeLevel(s, rig->layer);
        expectValidPlacement(s);
        expectCarriedOver(s, before);
        // The helpers' own messages do not name the reading, so it is added here, and the loop
        // ends at the first reading that fails.
        if (HasFailure()) {
            ADD_FAILURE() << "at " << ms << " ms";
            return;
        }
    }
}

TEST(PlaceLevelOnTheLayer, AStandingClockStillReachesAPlacement) {
    // At midnight every reseed writes the same zero bits; the low byte alone moves the draws on.
    auto rig = std::make_unique<test::ScriptedRig>(ClockReference{0, 0});
    // State and rig both outlast the loop: each level is placed over the one before, with the
    // generator running on while the clock stays put.
    GameState s;
    for (int level = 0; level < 6; ++level) {
        placeLevel(s, rig->layer);
        expectValidPlacement(s);
    }
}

}  // namespace
}  // namespace qm

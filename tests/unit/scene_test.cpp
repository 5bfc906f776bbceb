/*
 * Checks the scene-drawing steps in two ways. A FakeLayer records the calls a step makes as text,
 * which pins their arguments, order and split; a ScriptedRig runs the same step against a real
 * page, so the tests can read back text rows, pixels, the text cursor and the generator's state.
 * The game state comes from a StateBuilder chain that converts to GameState. A rig's screen is
 * opened before anything is drawn on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/steps.h"
#include "tests/support/fake_layer.h"
#include "tests/support/game_states.h"
#include "tests/support/scripted_devices.h"

namespace qm {
namespace {

// Brings the text to exactly 40 characters, the width of a text row, so a comparison also proves
// that the rest of the row is blank. Text longer than 40 would be cut without notice.
std::string padded(std::string text) {
    text.resize(40, ' ');
    return text;
}

// The example of the read-out: countdown 287, scanner taken.
test::StateBuilder readoutExample() {
    // Returns the builder rather than a finished state, so a test can chain one more setter and
    // change a single value, as the cases with another player room or countdown do.
    return test::stateWith().playerIn({5, 7}).sunIn({1, 1}).countdown(287).scannerTaken().mouthsIn({3, 4}, {12, 9});
}

std::unique_ptr<test::ScriptedRig> openedRig() {
    auto rig = std::make_unique<test::ScriptedRig>();
    rig->layer.openScreen();
    return rig;
}

// The read-out of `s` drawn on a page just opened.
std::unique_ptr<test::ScriptedRig> readoutOnAPage(const GameState& s) {
    auto rig = openedRig();
    drawReadout(s, rig->layer);
    return rig;
}

// --- the read-out -------------------------------------------------------------

TEST(DrawReadout, FourRowsOfTheExampleOnThePage) {
    auto rig = readoutOnAPage(readoutExample());
    const Page& page = rig->layer.page();
    // Each number brings a blank on both sides and the next label starts with its own, hence two
    // blanks before "Y:" but one before "SCAN".
    EXPECT_EQ(test::textRow(page, 1), padded("TIME LEFT: 287 SCAN:SUN: X: 1  Y: 1 "));
    EXPECT_EQ(test::textRow(page, 2), padded("YOU: X: 5  Y: 7 "));
    EXPECT_EQ(test::textRow(page, 3), padded("WORMHOLE PA: X: 3  Y: 4 "));
    EXPECT_EQ(test::textRow(page, 4), padded("WORMHOLE PB: X: 12  Y: 9 "));
    EXPECT_EQ(test::textRow(page, 5), padded(""));
    // Four ended lines leave the cursor at row 5, column 1.
    EXPECT_EQ(rig->layer.textCursor(), (TextCursor{5, 1}));
}

TEST(DrawReadout, PrintsEachNumberWithItsSpaceAsOneText) {
    test::FakeLayer layer;
    GameState s = readoutExample();
    drawReadout(s, layer);
    // After the word "print" and its blank comes the exact text, so "print  287 " stands for " 287
    // " handed over in one call. The page test can't see this split, because the joined row looks
    // the same however it was cut.
    const std::vector<std::string> expected{
        "cursor 1 1", "print TIME LEFT:", "print  287 ", "print SCAN:SUN: X:",    "print  1 ",
        "print  Y:",  "print  1 ",        "print \\n",   "print YOU: X:",         "print  5 ",
        "print  Y:",  "print  7 ",        "print \\n",   "print WORMHOLE PA: X:", "print  3 ",
        "print  Y:",  "print  4 ",        "print \\n",   "print WORMHOLE PB: X:", "print  12 ",
        "print  Y:",  "print  9 ",        "print \\n",
    };
    EXPECT_EQ(layer.calls, expected);
}

TEST(DrawReadout, RoomsJustPastTheGrid) {
    struct Case {
        Room player;
        const char* text;
    };
    // A negative number has no leading space: no blank after the colon.
    const Case cases[] = {
        {{-1, 5}, "YOU: X:-1  Y: 5 "},
        {{21, 5}, "YOU: X: 21  Y: 5 "},
        {{7, 11}, "YOU: X: 7  Y: 11 "},
        {{3, -1}, "YOU: X: 3  Y:-1 "},
    };
    for (const Case& c : cases) {
        auto rig = readoutOnAPage(readoutExample().playerIn(c.player));
        EXPECT_EQ(test::textRow(rig->layer.page(), 2), padded(c.text));
    }
}

TEST(DrawReadout, OnlyTheCountdownBeforeTheScannerIsTaken) {
    struct Case {
        int scanEnabled;
        int timeLeft;
        const char* row1;
    };
    // Anything but 1 keeps the room lines off.
    const Case cases[] = {{0, 287, "TIME LEFT: 287 "}, {0, 300, "TIME LEFT: 300 "}, {2, 5, "TIME LEFT: 5 "}};
    for (const Case& c : cases) {
        GameState s = readoutExample().countdown(c.timeLeft);
        // Set after the builder has finished, since the example has the scanner taken and would
        // otherwise print the room lines.
        s.scanEnabled = c.scanEnabled;
        auto rig = readoutOnAPage(s);
        const Page& page = rig->layer.page();
        EXPECT_EQ(test::textRow(page, 1), padded(c.row1));
        for (int row = 2; row <= 25; ++row) EXPECT_EQ(test::textRow(page, row), padded("")) << row;
        // The trailing blank counts: "TIME LEFT: 287 " is 15 characters, so the cursor must stand
        // in column 16 of row 1.
        const auto length = static_cast<int>(std::string(c.row1).size());
        EXPECT_EQ(rig->layer.textCursor(), (TextCursor{1, length + 1})) << "the line is not ended";
    }
}

// --- the cross and the circles --------------------------------------------------

TEST(DrawCross, TwoWhiteDiagonalsThroughThePlayer) {
    test::FakeLayer layer;
    drawCross(test::stateWith().playerAt(100, 97), layer);
    // The arms reach 5 pixels each way: 100 gives columns 95 and 105, 97 gives rows 92 and 102.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"line 95 92 105 102 15", "line 95 102 105 92 15"}));
}

TEST(DrawCross, OnThePage) {
    auto rig = openedRig();
    // With the player at column 2 the cross spans columns -3 to 7, so its first three steps fall
    // off the left edge. The whole page is scanned, so a pixel that came back in elsewhere would
    // show up as an extra one.
    drawCross(test::stateWith().playerAt(2, 100), rig->layer);
    std::set<std::pair<int, int>> lit;
    const Page& page = rig->layer.page();
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) {
            if (page.at(x, y) != 0) {
                EXPECT_EQ(page.at(x, y), 15);
                lit.insert({x, y});
            }
        }
    }
    std::set<std::pair<int, int>> expected;
    // k counts steps from column -3: k = 3 gives (0, 98) and (0, 102), k = 10 gives (7, 105) and
    // (7, 95). At k = 5 both diagonals meet in (2, 100), which the set holds once, leaving 15
    // pixels.
    for (int k = 3; k <= 10; ++k) {
        expected.insert({k - 3, 95 + k});
        expected.insert({k - 3, 105 - k});
    }
    EXPECT_EQ(lit, expected);
}

TEST(DrawCircles, ScannerSunAndMouthsWithTheirRadiiAndColours) {
    test::FakeLayer layer;
    const GameState s = test::stateWith().sunAt(-40, 250).scannerAt(100, 101).wormholeAt(102, 103);
    drawScannerCircle(s, layer);
    drawWormholeCircle(s, layer);
    drawSunCircle(s, layer);  // player and sun both in room (0, 0)
    // The sun's centre lies left of the page, yet its coordinates must reach the layer unchanged.
    EXPECT_EQ(layer.calls,
              (std::vector<std::string>{"circle 100 101 10 7", "circle 102 103 30 5", "circle -40 250 50 14"}));
}

TEST(DrawCircles, SunOnlyInThePlayersRoom) {
    struct Case {
        Room sun;
        Room player;
        bool drawn;
    };
    const Case cases[] = {
        {{4, 5}, {4, 5}, true},
        {{4, 5}, {5, 5}, false},
        {{4, 5}, {4, 6}, false},
        {{1, 1}, {21, 1}, false},  // the same room only after the wrap
    };
    for (const Case& c : cases) {
        test::FakeLayer layer;
        drawSunCircle(test::stateWith().playerIn(c.player).sunIn(c.sun).sunAt(150, 60), layer);
        const std::vector<std::string> expected =
            c.drawn ? std::vector<std::string>{"circle 150 60 50 14"} : std::vector<std::string>{};
        EXPECT_EQ(layer.calls, expected) << c.player.column << "," << c.player.row;
    }
}

// --- the star field -------------------------------------------------------------

TEST(DrawStarField, PlotsTheFirst511Of512PairsOfDraws) {
    test::FakeLayer layer;
    for (int i = 0; i < 512; ++i) {
        layer.drawResults.push_back(i % 300);
        layer.drawResults.push_back((i * 7) % 200);
    }
    layer.drawResults.push_back(1);  // left for the next pass
    GameState s;
    drawStarField(s, layer);
    // 1024 draws and 511 pixels. This has to stop the test on a mismatch, because the loop below
    // indexes the calls without a bounds check.
    ASSERT_EQ(layer.calls.size(), 1024u + 511u);
    std::size_t call = 0;
    for (int i = 0; i < 512; ++i) {
        EXPECT_EQ(layer.calls[call++], "draw 300");
        EXPECT_EQ(layer.calls[call++], "draw 200");
        // The 512th pair is drawn but gets no pixel.
        if (i < 511) {
            EXPECT_EQ(layer.calls[call++],
                      "pixel " + std::to_string(i % 300) + " " + std::to_string((i * 7) % 200) + " 15");
        }
    }
    EXPECT_EQ(s.starCount, 0);
    // For i = 511 the pair is 211 and 177.
    EXPECT_EQ(s.starX, 511 % 300);  // the unplotted last pair stays in the working values
    EXPECT_EQ(s.starY, (511 * 7) % 200);
    // Only the extra result is left, so the pass took exactly 1024 draws.
    EXPECT_EQ(layer.drawResults.size(), 1u);
}

TEST(DrawStarField, OnThePageWhiteAndLeftOfColumn300) {
    // Noon, with the clock standing within one tick: the pairs repeat after 128.
    auto rig = std::make_unique<test::ScriptedRig>(ClockReference{12 * 3600 * 1000, 0});
    rig->layer.openScreen();
    GameState s;
    drawStarField(s, rig->layer);
    EXPECT_EQ(s.starCount, 0);
    const Page& page = rig->layer.page();
    int lit = 0;
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) {
            if (page.at(x, y) == 0) continue;
            ++lit;
            EXPECT_EQ(page.at(x, y), 15);
            EXPECT_LT(x, 300);
        }
    }
    EXPECT_GT(lit, 1);
    // A pair takes two draws and the generator repeats after 256 within one tick, so at most 128
    // different points exist; pairs that coincide make it fewer.
    EXPECT_LE(lit, 128);
    // 1024 draws are four whole low-byte cycles: back at low byte 0, and a second
    // pass in the same tick repeats the first draw for draw.
    const std::uint32_t afterFirstPass = rig->layer.generator().state();
    EXPECT_EQ(afterFirstPass & 0xFF, 0u);
    // A copy is needed: `page` refers to the live page, which the second pass draws on.
    const Page firstPass = page;
    drawStarField(s, rig->layer);
    EXPECT_EQ(s.starCount, 0);
    EXPECT_EQ(rig->layer.generator().state(), afterFirstPass);
    // The page isn't cleared between the passes, so equality means the second one lit no new
    // pixel.
    EXPECT_TRUE(page.pixels == firstPass.pixels);
}

}  // namespace
}  // namespace qm

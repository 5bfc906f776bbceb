// Clearing only the rows written: the marks each kind of span leaves, and a
// presentation layer whose clearScreen leaves no pixel lit after any drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "present/written_rows.h"
#include "tests/support/pages.h"
#include "tests/support/scripted_devices.h"

namespace qm::test {
namespace {

// NaN compares false with everything, so it cannot be put in order or clamped by plain
// comparisons. A span with such an end is expected to mark the whole page.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Asks about the page's rows from the top down, so the result is in ascending order and can be
// compared directly with rowsFrom.
std::vector<int> markedRows(const WrittenRows& rows) {
    std::vector<int> marked;
    for (int row = 0; row < pageHeight; ++row) {
        if (rows.marked(row)) marked.push_back(row);
    }
    return marked;
}

// Both ends are included: rowsFrom(8, 15) holds eight rows. A first row beyond the last gives an
// empty list.
std::vector<int> rowsFrom(int first, int last) {
    std::vector<int> rows;
    for (int row = first; row <= last; ++row) rows.push_back(row);
    return rows;
}

// Lit means any colour but 0, the value a cleared row holds.
int litPixelCount(const Page& page) {
    return static_cast<int>(std::count_if(page.pixels.begin(), page.pixels.end(), [](auto p) { return p != 0; }));
}

// The expected rows must be listed in ascending order without repeats, as markedRows returns them.
struct MarkCase {
    const char* what;
    std::function<void(WrittenRows&)> mark;
    std::vector<int> expected;
};

TEST(WrittenRows, EachMarkCoversItsRowsAndStaysOnThePage) {
    // markRows takes exact rows, in either order, and cuts them to the page. markSpan takes
    // drawing coordinates and adds two rows on both sides: 10.5 to 12.2 marks 8 to 14. Ends of
    // 1e300 fit no int, yet must still resolve to the right part of the page, and an end that is
    // no finite number marks everything, since missing a row would leave ink behind.
    const MarkCase cases[] = {
        {"rows in order", [](WrittenRows& r) { r.markRows(8, 15); }, rowsFrom(8, 15)},
        {"rows reversed", [](WrittenRows& r) { r.markRows(15, 8); }, rowsFrom(8, 15)},
        {"rows across row 64", [](WrittenRows& r) { r.markRows(60, 130); }, rowsFrom(60, 130)},
        {"rows across both edges", [](WrittenRows& r) { r.markRows(-5, 500); }, rowsFrom(0, 199)},
        {"rows above the page", [](WrittenRows& r) { r.markRows(-9, -1); }, {}},
        {"rows below the page", [](WrittenRows& r) { r.markRows(200, 230); }, {}},
        {"a span, two rows to spare", [](WrittenRows& r) { r.markSpan(10.5, 12.2); }, rowsFrom(8, 14)},
        {"a span of one whole row", [](WrittenRows& r) { r.markSpan(100, 100); }, rowsFrom(98, 102)},
        {"a span reversed", [](WrittenRows& r) { r.markSpan(40.0, 30.0); }, rowsFrom(28, 42)},
        {"a span ending on the half row above the page", [](WrittenRows& r) { r.markSpan(-30, -0.5); }, rowsFrom(0, 2)},
        {"a span starting on the half row below it", [](WrittenRows& r) { r.markSpan(199.5, 260); },
         rowsFrom(197, 199)},
        {"a span far beyond both edges", [](WrittenRows& r) { r.markSpan(-1e300, 1e300); }, rowsFrom(0, 199)},
        {"a span far above", [](WrittenRows& r) { r.markSpan(-1e300, -1e299); }, {}},
        {"a span of no number", [](WrittenRows& r) { r.markSpan(notANumber, 5); }, rowsFrom(0, 199)},
        {"a span to infinity", [](WrittenRows& r) { r.markSpan(5, std::numeric_limits<double>::infinity()); },
         rowsFrom(0, 199)},
    };
    for (const MarkCase& c : cases) {
        WrittenRows rows;
        Page page;
        rows.clear(page);  // forgets the marks of a page never cleared
        c.mark(rows);
        EXPECT_EQ(markedRows(rows), c.expected) << c.what;
    }
}

TEST(WrittenRows, ClearZeroesTheMarkedRowsOnlyAndForgetsThem) {
    WrittenRows rows;
    ASSERT_EQ(markedRows(rows), rowsFrom(0, 199)) << "a page never cleared may hold ink anywhere";
    Page page = filled(9);
    rows.clear(page);
    EXPECT_EQ(litPixelCount(page), 0);
    EXPECT_TRUE(markedRows(rows).empty());

    // The page is filled again so that unmarked rows have something to lose. The marks add up
    // until the next clear; 62 to 65 and 127 to 128 straddle multiples of 64, and 198 to 250 is
    // cut at the page's last row, 199.
    page = filled(9);
    rows.markRows(3, 4);
    rows.markRows(62, 65);
    rows.markRows(127, 128);
    rows.markRows(198, 250);
    rows.clear(page);
    for (int y = 0; y < pageHeight; ++y) {
        const bool cleared = y == 3 || y == 4 || (y >= 62 && y <= 65) || y == 127 || y == 128 || y >= 198;
        // Checking that unmarked rows still hold 9 shows that clear did not simply wipe the page.
        // The assertion stops at the first wrong pixel instead of reporting thousands.
        for (int x = 0; x < pageWidth; ++x) ASSERT_EQ(page.at(x, y), cleared ? 0 : 9) << x << ", " << y;
    }
    EXPECT_TRUE(markedRows(rows).empty());
}

// What a step draws on the layer; each lights at least one pixel.
struct DrawStep {
    const char* what;
    std::function<void(Layer&)> draw;
};

// Draws through a real Presentation on scripted devices, so the marks come from the drawing calls
// themselves. The rig is declared before the reference because members are initialised in that
// order.
struct ClearAfterDrawing : ::testing::Test {
    ScriptedRig rig;
    Presentation& layer = rig.layer;

    void SetUp() override {
        layer.openScreen();
        layer.presentFrame();  // automatic display off, as in play
    }
};

// The shapes aim at the places where a mark could fall a row short: page edges, half rows that
// rounding moves, a negative radius, and text that wraps or scrolls.
TEST_F(ClearAfterDrawing, NoPixelOfAnyShapeOutlivesTheClear) {
    const DrawStep steps[] = {
        {"a line from far off the page across it", [](Layer& l) { l.drawLine(-50, -30, 400, 260, 15); }},
        {"a line down the last column", [](Layer& l) { l.drawLine(319, 0.5f, 319, 199.5f, 7); }},
        {"a line on the last row", [](Layer& l) { l.drawLine(0, 199.4f, 319, 199.4f, 7); }},
        {"the sun on the bottom edge", [](Layer& l) { l.drawCircle(160, 199.4, 50, 14); }},
        {"the sun over the top edge", [](Layer& l) { l.drawCircle(20, -40, 50, 14); }},
        {"a circle of negative radius", [](Layer& l) { l.drawCircle(100, 100, -30, 5); }},
        {"a circle wider than the page", [](Layer& l) { l.drawCircle(160, 100, 180, 5); }},
        {"a pixel rounded onto row 0", [](Layer& l) { l.plotPixel(10, -0.4f, 15); }},
        {"a pixel rounded onto row 198", [](Layer& l) { l.plotPixel(10, 198.5f, 15); }},
        {"the read-out",
         [](Layer& l) {
             l.setTextCursor(1, 1);
             l.printText("TIME LEFT: 300 SCAN:SUN: X: 12 Y: 3", false);
             l.printText("", true);
         }},
        {"a line that scrolls the text",
         [](Layer& l) {
             // Scrolling moves lit rows upwards, so ink ends up on rows other than those the text
             // was printed on, and these have to be cleared as well.
             l.setTextCursor(23, 30);
             l.printText("TIME OUT! LEVEL COMPLETED! ", true);
             l.printText("Going to next level!!", true);
         }},
        {"text on the last row that wraps and scrolls",
         [](Layer& l) {
             // From column 35 of 40 only six columns remain for 42 characters, and there is no row
             // below 25 to go on to.
             l.setTextCursor(25, 35);
             l.printText("YOU HAVE WON THE SUN GAMES!! The End!!! :)", true);
         }},
    };
    for (const DrawStep& step : steps) {
        step.draw(layer);
        // Without this check a shape that missed the page would pass the clear test without
        // proving anything. All steps share one layer, so it also relies on the previous clear
        // having left the page dark.
        ASSERT_GT(litPixelCount(layer.page()), 0) << step.what << " drew nothing";
        layer.clearScreen();
        EXPECT_EQ(litPixelCount(layer.page()), 0) << step.what;
        // Clearing also sends the text cursor home, here from wherever the step left it.
        EXPECT_EQ(layer.textCursor(), (TextCursor{1, 1})) << step.what;
    }
}

// Mixes up to twelve shapes before each clear, so that marks from lines, circles, pixels and text
// have to add up correctly.
TEST_F(ClearAfterDrawing, ManyShapesAnywhereLeaveNoPixelLit) {
    // A fixed seed, so that a failure comes back on every run.
    std::mt19937 random(20270103);
    // The ranges run well past the page on every side, so shapes are cut by the edges, or miss the
    // page altogether, as well as landing on it.
    std::uniform_real_distribution<float> x(-100, 420);
    std::uniform_real_distribution<float> y(-100, 300);
    std::uniform_real_distribution<double> radius(-60, 300);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> textRowOf(1, 25);
    std::uniform_int_distribution<int> textColumnOf(1, 40);
    std::uniform_int_distribution<int> length(0, 50);
    std::uniform_int_distribution<int> shapesBeforeClear(1, 12);
    for (int round = 0; round < 300; ++round) {
        const int shapes = shapesBeforeClear(random);
        for (int shape = 0; shape < shapes; ++shape) {
            switch (kind(random)) {
            // The order in which arguments are evaluated is left to the compiler, so the same seed
            // may give different shapes in a build by another one.
            case 0: layer.drawLine(x(random), y(random), x(random), y(random), 15); break;
            case 1: layer.drawCircle(x(random), y(random), radius(random), 14); break;
            case 2: layer.plotPixel(x(random), y(random), 15); break;
            default:
                layer.setTextCursor(textRowOf(random), textColumnOf(random));
                // Up to 50 characters from any column overflow a 40-column row often, and on the
                // bottom rows they scroll. Even and odd rounds differ in the flag passed to
                // printText.
                layer.printText(std::string(static_cast<std::size_t>(length(random)), 'M'), round % 2 == 0);
            }
        }
        layer.clearScreen();
        // Nothing demands lit pixels before the clear, because a round may draw wholly off the
        // page or print an empty string.
        ASSERT_EQ(litPixelCount(layer.page()), 0) << "round " << round;
    }
}

TEST_F(ClearAfterDrawing, TheLineTypedAtAPromptIsClearedToo) {
    // Past the row's end, so that the echo wraps onto a row that no print
    // marked; short enough for the key buffer.
    layer.setTextCursor(10, 30);
    // The prompt takes columns 30 and 31, so the typed letters start at 32: a to i fill the row up
    // to column 40, and j, k and l go on to row 11.
    layer.printText("? ", false);
    // The keys are queued before the read, with the carriage return last to end the line.
    rig.type("abcdefghijkl\r");
    layer.readLine();
    // Shows that ink is on the page before the clear, so the final check cannot pass on an empty
    // one.
    ASSERT_GT(litPixelCount(layer.page()), 0);
    layer.clearScreen();
    EXPECT_EQ(litPixelCount(layer.page()), 0);
}

}  // namespace
}  // namespace qm::test

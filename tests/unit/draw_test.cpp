/*
 * Draws circles, lines and single pixels on a blank page, then compares the set of non-zero pixels
 * with coordinates worked out by hand. The set says where the page is lit, not in what order or
 * how often a pixel was written, so only the final picture is pinned. Two rounding rules are kept
 * apart: circle centres and a line's minor coordinate take halves away from zero, while line ends
 * and plotPixel take them to even.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "present/draw.h"

namespace qm {
namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

std::unique_ptr<Page> blankPage() { return std::make_unique<Page>(); }

// A pixel written in colour 0 looks the same as one never written, so callers draw in a colour
// whose low byte is not zero.
PixelSet litPixels(const Page& page) {
    PixelSet lit;
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) {
            if (page.at(x, y) != 0) lit.insert({x, y});
        }
    }
    return lit;
}

// --- circles -----------------------------------------------------------------

TEST(DrawCircle, RadiusTenPlotsTheseFirstQuarterPoints) {
    auto page = blankPage();
    drawCircle(*page, 100, 100, 10, 7);
    PixelSet quarter;
    for (const auto& [x, y] : litPixels(*page)) {
        if (x >= 100 && y <= 100) quarter.insert({x - 100, y - 100});
    }
    const PixelSet expected{{10, 0}, {10, -1}, {10, -2}, {9, -3}, {9, -4}, {8, -5}, {7, -6},
                            {6, -7}, {5, -7},  {4, -8},  {3, -8}, {2, -8}, {1, -8}, {0, -8}};
    EXPECT_EQ(quarter, expected);
}

TEST(DrawCircle, OutlineSizesOfTheGamesRadii) {
    struct Case {
        double radius;
        std::size_t pixels;
        int toEachSide;
        int aboveAndBelow;
        std::size_t quarterPoints;
    };
    // Each axis end belongs to two quarters, so the whole outline has 4 * quarterPoints - 4
    // pixels: 4 * 14 - 4 = 52. The heights fit five sixths of the radius, rounded: 8.33 to 8, 25,
    // and 41.67 to 42.
    const Case cases[] = {{10, 52, 10, 8, 14}, {30, 156, 30, 25, 40}, {50, 260, 50, 42, 66}};
    for (const Case& c : cases) {
        auto page = blankPage();
        drawCircle(*page, 160, 100, c.radius, 14);
        const PixelSet lit = litPixels(*page);
        EXPECT_EQ(lit.size(), c.pixels) << c.radius;
        // The bounds start inside out, so the first lit pixel replaces all four; with nothing lit
        // the checks below fail.
        int left = pageWidth, right = -1, top = pageHeight, bottom = -1;
        std::size_t quarter = 0;
        for (const auto& [x, y] : lit) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (x >= 160 && y <= 100) ++quarter;
            EXPECT_EQ(page->at(x, y), 14);
        }
        EXPECT_EQ(left, 160 - c.toEachSide) << c.radius;
        EXPECT_EQ(right, 160 + c.toEachSide) << c.radius;
        EXPECT_EQ(top, 100 - c.aboveAndBelow) << c.radius;
        EXPECT_EQ(bottom, 100 + c.aboveAndBelow) << c.radius;
        EXPECT_EQ(quarter, c.quarterPoints) << c.radius;
        // The ends of both axes are on the outline.
        for (const Pixel& end : {Pixel{160 - c.toEachSide, 100}, Pixel{160 + c.toEachSide, 100},
                                 Pixel{160, 100 - c.aboveAndBelow}, Pixel{160, 100 + c.aboveAndBelow}}) {
            EXPECT_TRUE(lit.count(end)) << c.radius << " at " << end.first << "," << end.second;
        }
    }
}

TEST(DrawCircle, OutlinePartlyOffThePageIsDrawnInPart) {
    auto page = blankPage();
    drawCircle(*page, -40, 100, 50, 14);
    const PixelSet lit = litPixels(*page);
    int right = -1;
    for (const auto& pixel : lit) right = std::max(right, pixel.first);
    EXPECT_EQ(right, 10);
    // Exactly the on-page part of the same outline drawn 200 pixels further right.
    auto whole = blankPage();
    drawCircle(*whole, 160, 100, 50, 14);
    PixelSet expected;
    // The outline round 160 spans x 110 to 210, so only 200 to 210 survive the shift, as 0 to 10.
    // Its y runs from 58 to 142, so no other edge cuts it.
    for (const auto& [x, y] : litPixels(*whole)) {
        if (x - 200 >= 0) expected.insert({x - 200, y});
    }
    EXPECT_EQ(lit, expected);
}

TEST(DrawCircle, OutlineWhollyOffThePageDrawsNothing) {
    // The vertical cases sit only 43 outside because this outline reaches 42 up and down: -43 + 42
    // = -1 and 242 - 42 = 200, both just off the page.
    struct Case {
        double cx;
        double cy;
    };
    // A centre 51 pixels out is past the radius plus half a pixel on that side.
    for (const Case c : {Case{-51, 100}, Case{371, 100}, Case{160, -43}, Case{160, 242}}) {
        auto page = blankPage();
        drawCircle(*page, c.cx, c.cy, 50, 14);
        EXPECT_TRUE(litPixels(*page).empty()) << c.cx << "," << c.cy;
    }
}

TEST(DrawCircle, CentreRoundsHalvesAwayFromZero) {
    struct Case {
        double cx;
        // The rounded centre plus the radius of 10: 20.49 goes to 20 and gives 30, -1.5 goes to -2
        // and gives 8.
        int rightmost;
    };
    // 2.5 goes to 3 and 20.5 to 21, not to the even neighbour; -0.5 goes to -1.
    for (const Case c : {Case{2.5, 13}, Case{20.5, 31}, Case{20.49, 30}, Case{-0.5, 9}, Case{-1.5, 8}}) {
        auto page = blankPage();
        drawCircle(*page, c.cx, 100, 10, 7);
        int right = -1;
        for (const auto& pixel : litPixels(*page)) right = std::max(right, pixel.first);
        EXPECT_EQ(right, c.rightmost) << c.cx;
    }
}

TEST(DrawCircle, TinyRadiusPlotsOnlyTheFirstPoint) {
    auto page = blankPage();
    drawCircle(*page, 50, 60, 0.3, 7);
    EXPECT_EQ(litPixels(*page), (PixelSet{{50, 60}}));
}

// --- lines -------------------------------------------------------------------

// The two diagonals of the player's cross at (x, y), as far as they lie on the page.
PixelSet expectedCross(int x, int y) {
    PixelSet pixels;
    // Both diagonals reach (x, y) at k = 5 and the set keeps it once, so an uncut cross has 11 +
    // 11 - 1 = 21 pixels.
    for (int k = 0; k <= 10; ++k) {
        for (const Pixel& p : {Pixel{x - 5 + k, y - 5 + k}, Pixel{x - 5 + k, y + 5 - k}}) {
            if (Page::contains(p.first, p.second)) pixels.insert(p);
        }
    }
    return pixels;
}

void drawCrossAt(Page& page, int x, int y) {
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    drawLine(page, fx - 5, fy - 5, fx + 5, fy + 5, 15);
    drawLine(page, fx - 5, fy + 5, fx + 5, fy - 5, 15);
}

TEST(DrawLine, CrossDiagonalsOfElevenPixelsShareTheCentre) {
    auto page = blankPage();
    drawLine(*page, 95, 95, 105, 105, 15);
    EXPECT_EQ(litPixels(*page).size(), 11u);
    drawLine(*page, 95, 105, 105, 95, 15);
    const PixelSet lit = litPixels(*page);
    EXPECT_EQ(lit.size(), 21u);
    EXPECT_EQ(lit, expectedCross(100, 100));
    EXPECT_TRUE(lit.count({100, 100}));
}

TEST(DrawLine, CrossIsCutAtThePageEdges) {
    struct Case {
        int x;
        int y;
        std::size_t pixels;
    };
    // Each count adds both lines, less one when the shared centre is on the page: 8 + 8 - 1 = 15
    // at (2, 100), but 1 + 1 = 2 at (-5, 100). At (0, 0) the first line keeps x = 0 to 5 and the
    // second only the centre, which makes 6.
    const Case cases[] = {
        {2, 100, 15},    // loses x = -3 to -1 on each line, keeps eight per line
        {100, 197, 15},  // keeps y = 192 to 199 on each line
        {-14, 100, 0},   // x from -19 to -9: wholly off
        {-5, 100, 2},    // only the two right-hand ends at x = 0
        {0, 0, 6},       // one quarter of each line
        {319, 199, 6},  {324, 100, 2}, {100, -6, 0},
    };
    for (const Case& c : cases) {
        auto page = blankPage();
        drawCrossAt(*page, c.x, c.y);
        const PixelSet lit = litPixels(*page);
        // The count is written by hand, so a mistake in expectedCross cannot hide the same mistake
        // in drawLine.
        EXPECT_EQ(lit.size(), c.pixels) << c.x << "," << c.y;
        EXPECT_EQ(lit, expectedCross(c.x, c.y)) << c.x << "," << c.y;
    }
}

TEST(DrawLine, LineOfOnePoint) {
    auto page = blankPage();
    drawLine(*page, 10, 20, 10, 20, 15);
    EXPECT_EQ(litPixels(*page), (PixelSet{{10, 20}}));
}

TEST(DrawLine, EndPointsRoundHalvesToEven) {
    auto page = blankPage();
    // Halves away from zero would light x 1 to 3 here. The second line gives (12, 8) under either
    // rule, but cutting the fraction would give (11, 7).
    drawLine(*page, 0.5f, 3, 2.5f, 3, 15);          // x 0 to 2
    drawLine(*page, 11.5f, 7.5f, 11.5f, 7.5f, 15);  // the point (12, 8)
    EXPECT_EQ(litPixels(*page), (PixelSet{{0, 3}, {1, 3}, {2, 3}, {12, 8}}));
}

TEST(DrawLine, MinorCoordinateRoundsHalvesAwayFromZero) {
    struct Case {
        float x1, y1, x2, y2;
        PixelSet pixels;
    };
    // The ends are whole numbers, so only the points between them test the rounding. Halves to
    // even would light (1, 0) in the first case, not (1, 1). The reversed line must light the same
    // pixels, whatever the direction of travel.
    const Case cases[] = {
        // x major, half-pixel steps in y: 0, .5, 1, 1.5, 2
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // the same drawn from the other end: 2, 1.5, 1, .5, 0
        {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
        // y major, x falling by halves: 10, 9.5, 9, 8.5, 8
        {10, 0, 8, 4, {{10, 0}, {10, 1}, {9, 2}, {9, 3}, {8, 4}}},
    };
    for (const Case& c : cases) {
        auto page = blankPage();
        drawLine(*page, c.x1, c.y1, c.x2, c.y2, 15);
        EXPECT_EQ(litPixels(*page), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(DrawLine, StraightLinesAreCutToThePage) {
    auto page = blankPage();
    drawLine(*page, -10, 5, 400, 5, 15);
    drawLine(*page, 7, -50, 7, 250, 15);
    drawLine(*page, -1, 0, -1, 199, 15);    // wholly left of the page
    drawLine(*page, 0, 200, 319, 200, 15);  // wholly below it
    const PixelSet lit = litPixels(*page);
    // The two lines cross at (7, 5), which counts once. With the total fixed at 519, the loops
    // below leave no room for a stray pixel.
    EXPECT_EQ(lit.size(), 320u + 200u - 1u);
    for (int x = 0; x < pageWidth; ++x) EXPECT_TRUE(lit.count({x, 5})) << x;
    for (int y = 0; y < pageHeight; ++y) EXPECT_TRUE(lit.count({7, y})) << y;
}

// --- pixels and colours --------------------------------------------------------

TEST(PlotPixel, RoundsHalvesToEvenAndWritesOnlyOnThePage) {
    struct Case {
        float x, y;
        // Needed because an empty at is (0, 0), a real pixel, and so cannot stand for nothing
        // drawn.
        bool drawn;
        Pixel at;
    };
    // 198.5 goes to 198 and stays on the page, while 199.5 goes to 200 and is dropped. At -0.5
    // this differs from a circle's centre, which goes to -1.
    const Case cases[] = {
        {319.5f, 10, false, {}},  // 320: off the page
        {0.5f, 10, true, {0, 10}},  {1.5f, 10, true, {2, 10}},
        {-0.5f, 10, true, {0, 10}},  // rounds to zero
        {-0.6f, 10, false, {}},     {10, 198.5f, true, {10, 198}},
        {10, 199.5f, false, {}},    {319.4f, 199.4f, true, {319, 199}},
    };
    for (const Case& c : cases) {
        auto page = blankPage();
        plotPixel(*page, c.x, c.y, 15);
        const PixelSet expected = c.drawn ? PixelSet{c.at} : PixelSet{};
        EXPECT_EQ(litPixels(*page), expected) << c.x << "," << c.y;
    }
}

TEST(Drawing, StoresTheColoursLowEightBits) {
    auto page = blankPage();
    // The stored byte is the colour modulo 256: 0x10F keeps 0x0F = 15, -1 gives 255 and 263 gives
    // 7.
    plotPixel(*page, 1, 1, 0x10F);
    drawLine(*page, 5, 5, 5, 5, -1);
    drawCircle(*page, 100, 100, 10, 256 + 7);
    EXPECT_EQ(page->at(1, 1), 15);
    EXPECT_EQ(page->at(5, 5), 255);
    EXPECT_EQ(page->at(110, 100), 7);
    plotPixel(*page, 1, 1, 256);  // colour 0 over a lit pixel
    EXPECT_EQ(page->at(1, 1), 0);
}

}  // namespace
}  // namespace qm

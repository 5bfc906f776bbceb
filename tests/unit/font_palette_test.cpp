/*
 * Checks the compiled font and palette tables in two ways: entry by entry against the text tables
 * in the source tree, and against fixed values and properties written here. The first way reads
 * files at run time through QM_SOURCE_DIR, which the build has to define; the second needs no
 * files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "present/page.h"

namespace qm {
namespace {

// The entries of a text table under present/tables/, '#' lines skipped: each
// line's index, then its values in the given base.
std::vector<std::vector<int>> readTable(const std::string& name, int base) {
    std::ifstream file(std::string(QM_SOURCE_DIR) + "/present/tables/" + name);
    // EXPECT and not ASSERT, since an ASSERT can only be used in a function returning void. After
    // a failed open the entries stay empty and the caller's size checks stop the test.
    EXPECT_TRUE(file) << name;
    // The index on a line chooses its slot, so lines may come in any order. A missing entry stays
    // empty and a repeated one grows too long; the size checks catch both.
    std::vector<std::vector<int>> entries(256);
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::size_t index = 0;
        // The index is read as decimal even when the values are hexadecimal.
        fields >> index;
        // An index above 255 makes at() throw, and so does stoi on text that is no number.
        for (std::string value; fields >> value;) entries.at(index).push_back(std::stoi(value, nullptr, base));
    }
    return entries;
}

// The generated C++ tables are what the text tables say: a table changed
// without running tools/make_font_palette.py again fails here.
TEST(GeneratedTables, MatchTheTextTables) {
    const auto glyphs = readTable("font-8x8-cp437.txt", 16);
    const auto colours = readTable("vga-palette.txt", 10);
    for (std::size_t code = 0; code < 256; ++code) {
        ASSERT_EQ(glyphs[code].size(), 8u) << code;
        for (std::size_t row = 0; row < 8; ++row) EXPECT_EQ(font8x8[code][row], glyphs[code][row]) << code << " " << row;
        ASSERT_EQ(colours[code].size(), 3u) << code;
        // Stretches 0 to 63 over 0 to 255 and rounds to the nearest: 10 gives 40.48 and so 40, 32
        // gives 129.52 and so 130.
        const auto widened = [&](std::size_t component) { return std::lround(colours[code][component] * 255.0 / 63.0); };
        EXPECT_EQ(defaultPalette[code], (Rgb{static_cast<std::uint8_t>(widened(0)), static_cast<std::uint8_t>(widened(1)),
                                             static_cast<std::uint8_t>(widened(2))}))
            << code;
    }
}

TEST(DefaultPalette, ColoursTheGameDrawsWith) {
    struct Case { int index; Rgb colour; };
    // These values hold even if the text table and the generated one change together, which the
    // comparison above would let pass.
    const Case cases[] = {
        {0, {0, 0, 0}},       {5, {170, 0, 170}},     {7, {170, 170, 170}},
        {14, {255, 255, 85}}, {15, {255, 255, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(defaultPalette[static_cast<std::size_t>(c.index)], c.colour) << c.index;
}

TEST(DefaultPalette, WidensSixBitComponentsRounded) {
    // 6-bit 21 is 84.999... and 42 is 169.999...: rounded, not cut
    EXPECT_EQ(defaultPalette[8], (Rgb{85, 85, 85}));
    EXPECT_EQ(defaultPalette[1], (Rgb{0, 0, 170}));
    EXPECT_EQ(defaultPalette[6], (Rgb{170, 85, 0}));
    // the grey ramp 16..31 rises, and 248..255 are black
    for (int index = 17; index < 32; ++index) {
        // Only red is compared, and strictly, so two equal neighbours fail.
        EXPECT_GT(defaultPalette[static_cast<std::size_t>(index)].red,
                  defaultPalette[static_cast<std::size_t>(index - 1)].red) << index;
    }
    EXPECT_EQ(defaultPalette[31], (Rgb{255, 255, 255}));
    for (int index = 248; index < 256; ++index) EXPECT_EQ(defaultPalette[static_cast<std::size_t>(index)], (Rgb{0, 0, 0}));
}

TEST(Font8x8, SmilingFaceAndOtherKnownGlyphs) {
    struct Case { int code; Glyph rows; };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, {0x7e, 0x81, 0xa5, 0x81, 0xbd, 0x99, 0x81, 0x7e}},
        {32, {0, 0, 0, 0, 0, 0, 0, 0}},
        {65, {0x30, 0x78, 0xcc, 0xcc, 0xfc, 0xcc, 0xcc, 0x00}},
        {219, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {224, {0x00, 0x00, 0x76, 0xdc, 0xc8, 0xdc, 0x76, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(font8x8[static_cast<std::size_t>(c.code)], c.rows) << c.code;
}

TEST(Font8x8, PrintableCodesAreDistinctAndVisible) {
    // Starts at 33 because the space, 32, is blank and would fail the visibility check.
    for (int code = 33; code < 127; ++code) {
        const Glyph& glyph = font8x8[static_cast<std::size_t>(code)];
        bool anySet = false;
        for (std::uint8_t row : glyph) anySet = anySet || row != 0;
        EXPECT_TRUE(anySet) << code;
        // Comparing with lower codes only meets each pair once and never a glyph with itself.
        for (int other = 33; other < code; ++other) EXPECT_NE(glyph, font8x8[static_cast<std::size_t>(other)]) << code << " " << other;
    }
}

}  // namespace
}  // namespace qm

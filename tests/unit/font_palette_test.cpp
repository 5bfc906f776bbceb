#include <gtest/gtest.h>

#include "present/page.h"

namespace qm {
namespace {

TEST(DefaultPalette, ColoursTheGameDrawsWith) {
    struct Case { int index; Rgb colour; };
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
    for (int code = 33; code < 127; ++code) {
        const Glyph& glyph = font8x8[static_cast<std::size_t>(code)];
        bool anySet = false;
        for (std::uint8_t row : glyph) anySet = anySet || row != 0;
        EXPECT_TRUE(anySet) << code;
        for (int other = 33; other < code; ++other) EXPECT_NE(glyph, font8x8[static_cast<std::size_t>(other)]) << code << " " << other;
    }
}

}  // namespace
}  // namespace qm

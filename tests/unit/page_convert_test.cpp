// The display side's conversion of the page to RGBA texels, and its refusal to
// convert a page it has already converted.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "present/page_convert.h"

namespace qm {
namespace {

std::array<std::uint8_t, 4> texelBytes(const std::vector<std::uint32_t>& texels, int x, int y) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &texels[static_cast<std::size_t>(y * pageWidth + x)], bytes.size());
    return bytes;
}

// A palette in which no two entries and no two components agree, so a swapped
// component or a wrong index shows.
std::array<Rgb, 256> distinctPalette() {
    std::array<Rgb, 256> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>((i * 7 + 3) & 255)};
    }
    return palette;
}

TEST(ConvertPageTest, EveryIndexAnywhereGivesItsColourInByteOrderRedGreenBlueOpaque) {
    const std::array<Rgb, 256> palette = distinctPalette();
    Page page{};
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) page.at(x, y) = static_cast<std::uint8_t>((x * 3 + y * 11) & 255);
    }
    std::vector<std::uint32_t> texels(pageSize);
    convertPage(page, palette, texels.data());
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) {
            const Rgb colour = palette[page.at(x, y)];
            const std::array<std::uint8_t, 4> expected{colour.red, colour.green, colour.blue, 255};
            ASSERT_EQ(texelBytes(texels, x, y), expected) << "at " << x << ", " << y;
        }
    }
}

TEST(ConvertPageTest, DefaultPaletteCornersLandWhereThePageHasThem) {
    struct Case {
        int x, y;
        std::uint8_t index;
        std::array<std::uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {0, 0, 15, {255, 255, 255, 255}},   // white, first texel
        {319, 0, 14, {255, 255, 85, 255}},  // yellow, end of row 0
        {0, 199, 5, {170, 0, 170, 255}},    // magenta, start of the last row
        {319, 199, 7, {170, 170, 170, 255}}, {160, 100, 0, {0, 0, 0, 255}},
    };
    Page page{};
    for (const Case& c : cases) page.at(c.x, c.y) = c.index;
    std::vector<std::uint32_t> texels(pageSize);
    convertPage(page, defaultPalette, texels.data());
    for (const Case& c : cases) EXPECT_EQ(texelBytes(texels, c.x, c.y), c.bytes) << c.x << ", " << c.y;
}

TEST(ChangedPageConverterTest, ConvertsOnlyPagesThatDifferFromTheLastConverted) {
    ChangedPageConverter converter(defaultPalette);
    const std::array<std::uint8_t, 4> black{0, 0, 0, 255};
    std::vector<std::uint32_t> texels(converter.texels(), converter.texels() + pageSize);
    EXPECT_EQ(texelBytes(texels, 5, 5), black);  // the start: a black picture, counted as no conversion

    Page page{};
    EXPECT_EQ(converter.convertIfChanged(page), nullptr);  // still the black page

    page.at(319, 199) = 15;  // one pixel, the very last
    const std::uint32_t* converted = converter.convertIfChanged(page);
    ASSERT_NE(converted, nullptr);
    texels.assign(converted, converted + pageSize);
    EXPECT_EQ(texelBytes(texels, 319, 199), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(converter.conversions(), 1u);

    for (int again = 0; again < 3; ++again) EXPECT_EQ(converter.convertIfChanged(page), nullptr);
    EXPECT_EQ(converter.conversions(), 1u);

    page.at(319, 199) = 0;  // back to black: a change from the last page, though not from the start
    ASSERT_NE(converter.convertIfChanged(page), nullptr);
    texels.assign(converter.texels(), converter.texels() + pageSize);
    EXPECT_EQ(texelBytes(texels, 319, 199), black);
    EXPECT_EQ(converter.conversions(), 2u);
}

}  // namespace
}  // namespace qm

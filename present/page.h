#pragma once
// The one 320 x 200 page of 8-bit colour indices, its palette and its font.

#include <array>
#include <cstdint>

namespace qm {

// The page's size in pixels: x from 0 to 319 left to right, y from 0 to 199 top to bottom.
inline constexpr int pageWidth = 320;
inline constexpr int pageHeight = 200;
inline constexpr int pageSize = pageWidth * pageHeight;

// One colour index per pixel, row 0 first.
struct Page {
    std::array<std::uint8_t, pageSize> pixels{};

    // The pixel at x, y; the caller keeps x and y on the page.
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * pageWidth + x)]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * pageWidth + x)]; }
    // True when x, y lies on the page.
    static constexpr bool contains(int x, int y) { return x >= 0 && x < pageWidth && y >= 0 && y < pageHeight; }
    // The same pixels.
    bool operator==(const Page&) const = default;
};

// A palette entry, 8 bits per component.
struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// A character's 8 x 8 pixels: rows top to bottom, bit 7 the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// The standard VGA default palette, widened to 8 bits per component.
extern const std::array<Rgb, 256> defaultPalette;
// The IBM PC 8 x 8 character set of code page 437.
extern const std::array<Glyph, 256> font8x8;

}  // namespace qm

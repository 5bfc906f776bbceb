#pragma once
// The one 320 x 200 page of 8-bit colour indices, its palette and its font.

#include <array>
#include <cstdint>

namespace qm {

inline constexpr int pageWidth = 320;
inline constexpr int pageHeight = 200;
inline constexpr int pageSize = pageWidth * pageHeight;

struct Page {
    std::array<std::uint8_t, pageSize> pixels{};

    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * pageWidth + x)]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * pageWidth + x)]; }
    static constexpr bool contains(int x, int y) { return x >= 0 && x < pageWidth && y >= 0 && y < pageHeight; }
};

struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

using Glyph = std::array<std::uint8_t, 8>;  // rows top to bottom, bit 7 the leftmost pixel

extern const std::array<Rgb, 256> defaultPalette;
// The standard VGA default palette, widened to 8 bits per component.
extern const std::array<Glyph, 256> font8x8;
// The IBM PC 8 x 8 character set of code page 437.

}  // namespace qm

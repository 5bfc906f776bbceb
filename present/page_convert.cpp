#include "present/page_convert.h"

#include <cstring>

namespace qm {

namespace {

// One texel per colour index, its bytes laid down in memory order whatever the
// machine's byte order, so the loop below is a plain table look-up.
std::array<std::uint32_t, 256> texelTable(const std::array<Rgb, 256>& palette) {
    std::array<std::uint32_t, 256> table{};
    for (std::size_t index = 0; index < palette.size(); ++index) {
        const Rgb colour = palette[index];
        const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, 255};
        std::memcpy(&table[index], bytes, sizeof bytes);
    }
    return table;
}

}  // namespace

void convertPage(const Page& page, const std::array<Rgb, 256>& palette, std::uint32_t* rgba) {
    const std::array<std::uint32_t, 256> table = texelTable(palette);
    for (std::size_t i = 0; i < page.pixels.size(); ++i) rgba[i] = table[page.pixels[i]];
}

ChangedPageConverter::ChangedPageConverter(const std::array<Rgb, 256>& palette) : palette_(palette), texels_(pageSize) {
    convertPage(converted_, palette_, texels_.data());
}

const std::uint32_t* ChangedPageConverter::convertIfChanged(const Page& page) {
    if (page == converted_) return nullptr;
    converted_ = page;
    convertPage(converted_, palette_, texels_.data());
    ++conversions_;
    return texels_.data();
}

}  // namespace qm

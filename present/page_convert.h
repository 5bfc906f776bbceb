#pragma once
// The display side's picture of the page: each colour index through the
// palette to four bytes red, green, blue, 255, as a 320 x 200 RGBA texture takes them.

#include <array>
#include <cstdint>
#include <vector>

#include "present/page.h"

namespace qm {

// Writes pageSize texels, row 0 first; each texel's bytes in memory are red, green, blue, 255.
void convertPage(const Page& page, const std::array<Rgb, 256>& palette, std::uint32_t* rgba);

// Converts a page only when it differs from the last one converted, so that a
// display shown the same page again converts and uploads nothing.
class ChangedPageConverter {
public:
    // Starts with the all-zero page already converted: the picture a new texture is given.
    explicit ChangedPageConverter(const std::array<Rgb, 256>& palette);

    // The page's texels when its pixels differ from the last page converted; null when they match.
    const std::uint32_t* convertIfChanged(const Page& page);
    // The last conversion: pageSize texels.
    const std::uint32_t* texels() const { return texels_.data(); }
    // How many pages convertIfChanged has converted.
    std::uint64_t conversions() const { return conversions_; }

private:
    const std::array<Rgb, 256>& palette_;
    Page converted_{};
    std::vector<std::uint32_t> texels_;
    std::uint64_t conversions_ = 0;
};

}  // namespace qm

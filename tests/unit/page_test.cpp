// The page comparison that decides whether a frame brings anything new.

#include <gtest/gtest.h>

#include <vector>

#include "present/page.h"

namespace qm {
namespace {

// Every byte of the first and last 64 bytes, and one in every 64 between
// them, each flipped in a different bit.
std::vector<int> probedPixels() {
    std::vector<int> indices;
    for (int i = 0; i < 64; ++i) indices.push_back(i);
    for (int i = 127; i < pageSize - 64; i += 64) indices.push_back(i);
    for (int i = pageSize - 64; i < pageSize; ++i) indices.push_back(i);
    return indices;
}

TEST(PageTest, EqualPagesAreEqualAndOneChangedPixelAnywhereIsNot) {
    Page first{};
    for (int i = 0; i < pageSize; ++i) first.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    const Page copy = first;
    EXPECT_TRUE(first == copy);
    for (int index : probedPixels()) {
        Page changed = first;
        changed.pixels[static_cast<std::size_t>(index)] ^= static_cast<std::uint8_t>(1u << (index % 8));
        EXPECT_FALSE(first == changed) << "pixel " << index;
        EXPECT_FALSE(changed == first) << "pixel " << index;
    }
}

}  // namespace
}  // namespace qm

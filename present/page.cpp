#include "present/page.h"

#include <cstring>

namespace qm {

bool samePixels(const Page& a, const Page& b) {
    // Blocks of eight words, their differences gathered before one test:
    // one branch per 64 bytes, none per byte.
    constexpr std::size_t word = sizeof(std::uint64_t);
    constexpr std::size_t block = 8 * word;
    static_assert(pageSize % block == 0);
    const std::uint8_t* left = a.pixels.data();
    const std::uint8_t* right = b.pixels.data();
    for (std::size_t start = 0; start < a.pixels.size(); start += block) {
        std::uint64_t difference = 0;
        for (std::size_t at = start; at < start + block; at += word) {
            std::uint64_t leftWord = 0;
            std::uint64_t rightWord = 0;
            std::memcpy(&leftWord, left + at, word);
            std::memcpy(&rightWord, right + at, word);
            difference |= leftWord ^ rightWord;
        }
        if (difference != 0) return false;
    }
    return true;
}

}  // namespace qm

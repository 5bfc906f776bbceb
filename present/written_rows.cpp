#include "present/written_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qm {

namespace {

// The bits of a word from `from` up to but not including `to`, both from 0 to 64.
std::uint64_t bitsBetween(int from, int to) {
    const std::uint64_t below = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return below & ~((std::uint64_t{1} << from) - 1);
}

}  // namespace

void WrittenRows::markRows(int first, int last) {
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    const int end = std::min(last, pageHeight - 1) + 1;
    for (int word = first / rowsPerWord; word * rowsPerWord < end; ++word) {
        const int base = word * rowsPerWord;
        bits_[static_cast<std::size_t>(word)] |=
            bitsBetween(std::max(first, base) - base, std::min(end, base + rowsPerWord) - base);
    }
}

void WrittenRows::markSpan(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) {
        markAll();
        return;
    }
    // Clamped before the conversion, so that a span far off the page cannot
    // overflow an int. The conversion truncates towards zero, a row off the
    // floor or the ceiling at most, so two rows to spare cover the one asked
    // for: a star field plots 511 pixels in a frame, and floor and ceil are
    // calls on the desktop's processors.
    constexpr double above = -3;
    constexpr double below = pageHeight + 2;
    const int top = static_cast<int>(std::clamp(std::min(a, b), above, below)) - 2;
    const int bottom = static_cast<int>(std::clamp(std::max(a, b), above, below)) + 2;
    markRows(top, bottom);
}

bool WrittenRows::marked(int row) const {
    return (bits_[static_cast<std::size_t>(row / rowsPerWord)] >> (row % rowsPerWord)) & 1;
}

void WrittenRows::clear(Page& page) {
    for (std::size_t word = 0; word < bits_.size(); ++word) {
        const int base = static_cast<int>(word) * rowsPerWord;
        std::uint64_t left = bits_[word];
        while (left != 0) {
            // Each run of marked rows is one fill; a run that goes on into the
            // next word is a second fill there.
            const int first = std::countr_zero(left);
            const int run = std::countr_one(left >> first);
            std::memset(&page.at(0, base + first), 0, static_cast<std::size_t>(run) * pageWidth);
            left &= ~bitsBetween(first, first + run);
        }
        bits_[word] = 0;
    }
}

}  // namespace qm

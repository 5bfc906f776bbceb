#pragma once
// The rows of the page that may hold ink, so that clearing it zeroes only those.

#include <array>
#include <cstdint>

#include "present/page.h"

namespace qm {

// Which of the page's 200 rows anything may have written since the page was
// last cleared. A frame of play writes a few dozen rows, and zeroing all 64 000
// pixels in every frame cost a browser's worker a microsecond, a fourteenth of
// its frame. A mark may cover rows that were never written, never the reverse.
class WrittenRows {
public:
    // Every row marked: nothing is known of a page that has never been cleared.
    WrittenRows() { markAll(); }

    // Rows first to last, in either order, both included; rows off the page are left out.
    void markRows(int first, int last);
    // The rows of every pixel that lies within a span of y from a to b, in
    // either order, with at least one row to spare on each side for the
    // rounding of the shape drawn there; a span that is not finite marks every row.
    void markSpan(double a, double b);
    // Every row.
    void markAll() { markRows(0, pageHeight - 1); }
    // Colour 0 in every marked row, and the marks forgotten.
    void clear(Page& page);

    // True when the row is marked.
    bool marked(int row) const;

private:
    // One bit a row, row 0 the lowest bit of the first word: a clear finds
    // each run of marked rows a word at a time.
    static constexpr int rowsPerWord = 64;
    std::array<std::uint64_t, (pageHeight + rowsPerWord - 1) / rowsPerWord> bits_{};
};

}  // namespace qm

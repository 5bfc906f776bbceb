#include "present/text_grid.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qm {

namespace {

constexpr std::uint8_t inkColour = 15;
constexpr std::uint8_t paperColour = 0;

// The eight pixels of every possible glyph row, so that a row is one 8-byte copy.
constexpr std::array<std::array<std::uint8_t, cellSize>, 256> rowPixels = [] {
    std::array<std::array<std::uint8_t, cellSize>, 256> rows{};
    for (int bits = 0; bits < 256; ++bits)
        for (int x = 0; x < cellSize; ++x)
            rows[static_cast<std::size_t>(bits)][static_cast<std::size_t>(x)] =
                ((bits >> (7 - x)) & 1) ? inkColour : paperColour;
    return rows;
}();

}  // namespace

void TextGrid::setTextCursor(int row, int column) {
    cursor_.row = std::clamp(row, 1, textRows);
    cursor_.column = std::clamp(column, 1, textColumns);
    rowEndHeld_ = false;
}

void TextGrid::printText(std::string_view text, bool endLine) {
    if (rowEndHeld_ && (!text.empty() || endLine)) {
        // A row filled to column 40 ends its line only once: here, before more
        // text, or below, for an empty text that asks for the line end.
        rowEndHeld_ = false;
        if (!text.empty()) this->endLine();
    }
    const int length = static_cast<int>(text.size());
    if (length > 0 && cursor_.column != 1 && cursor_.column - 1 + length > textColumns) {
        this->endLine();  // never broken at words: the whole text moves on
    }
    bool lineJustEnded = false;
    for (int index = 0; index < length; ++index) {
        drawGlyph(static_cast<unsigned char>(text[static_cast<std::size_t>(index)]));
        ++cursor_.column;
        lineJustEnded = false;
        if (cursor_.column > textColumns) {
            const bool lastOfText = index == length - 1;
            if (lastOfText && !endLine) {
                cursor_.column = textColumns;
                rowEndHeld_ = true;
            } else {
                this->endLine();
                lineJustEnded = true;
            }
        }
    }
    if (endLine && !lineJustEnded) this->endLine();
}

void TextGrid::invertCursorCell() {
    const int left = (cursor_.column - 1) * cellSize;
    const int top = (cursor_.row - 1) * cellSize;
    for (int y = top; y < top + cellSize; ++y) {
        for (int x = left; x < left + cellSize; ++x) page_.at(x, y) ^= inkColour;
    }
}

void TextGrid::restore(TextCursor cursor, bool rowEndHeld) {
    cursor_ = cursor;
    rowEndHeld_ = rowEndHeld;
}

void TextGrid::endLine() {
    cursor_.column = 1;
    ++cursor_.row;
    if (cursor_.row <= scrollRows) return;
    // Only rows 1 to 24 scroll; row 25 keeps whatever was put there.
    constexpr std::size_t rowBytes = cellSize * pageWidth;
    constexpr std::size_t regionBytes = scrollRows * rowBytes;
    std::uint8_t* region = page_.pixels.data();
    std::memmove(region, region + rowBytes, regionBytes - rowBytes);
    std::memset(region + regionBytes - rowBytes, paperColour, rowBytes);
    cursor_.row = scrollRows;
}

void TextGrid::drawGlyph(unsigned char code) {
    const Glyph& glyph = font8x8[code];
    const int left = (cursor_.column - 1) * cellSize;
    const int top = (cursor_.row - 1) * cellSize;
    for (int y = 0; y < cellSize; ++y) {
        std::memcpy(&page_.at(left, top + y), rowPixels[glyph[static_cast<std::size_t>(y)]].data(), cellSize);
    }
}

}  // namespace qm

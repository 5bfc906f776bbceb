#pragma once
// The 40 x 25 grid of 8 x 8 text cells laid over the page.

#include <string_view>

#include "present/page.h"

namespace qm {

// The grid's size in cells; rows 1 to 24 scroll, row 25 never does.
inline constexpr int textColumns = 40;
inline constexpr int textRows = 25;
inline constexpr int scrollRows = 24;
// A cell's width and height in pixels.
inline constexpr int cellSize = 8;

// The cell that receives the next character, row and column counted from 1.
struct TextCursor {
    int row = 1;
    int column = 1;
    bool operator==(const TextCursor&) const = default;
};

// The text cursor and the held row end over one page, which it draws on.
class TextGrid {
public:
    // The cursor at (1, 1) and no row end held; the page is left as it is.
    explicit TextGrid(Page& page) : page_(page) {}

    // The cursor to (1, 1), the held row end as it was; the page is left as it is.
    void homeCursor() { cursor_ = TextCursor{}; }
    // Moves the cursor (clamped to the grid) and clears the held row end.
    void setTextCursor(int row, int column);
    // Draws each byte's glyph, white on black, with the fit check, held row end and scrolling.
    void printText(std::string_view text, bool endLine);
    // Exclusive-or 15 on the 64 pixels of the cursor's cell.
    void invertCursorCell();

    // The cell that receives the next character.
    TextCursor cursor() const { return cursor_; }
    // True when printed text filled the row to column 40 without ending the line.
    bool rowEndHeld() const { return rowEndHeld_; }
    // Puts back a cursor and held flag saved earlier.
    void restore(TextCursor cursor, bool rowEndHeld);

private:
    void endLine();
    void drawGlyph(unsigned char code);

    Page& page_;
    TextCursor cursor_{};
    bool rowEndHeld_ = false;
};

}  // namespace qm

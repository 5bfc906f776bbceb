#pragma once
// The 40 x 25 grid of 8 x 8 text cells laid over the page.

#include <string_view>

#include "page.h"

namespace qm {

inline constexpr int textColumns = 40;
inline constexpr int textRows = 25;
inline constexpr int scrollRows = 24;

struct TextCursor {
    int row = 1;
    int column = 1;
    bool operator==(const TextCursor&) const = default;
};

class TextGrid {
public:
    explicit TextGrid(Page& page) : page_(page) {}

    void clearScreen();
    // Every pixel to colour 0 and the cursor to (1, 1).
    void setTextCursor(int row, int column);
    // Moves the cursor (clamped to the grid) and clears the held row end.
    void printText(std::string_view text, bool endLine);
    // Draws each byte's glyph, white on black, with the fit check, held row end and scrolling.
    void invertCursorCell();
    // Exclusive-or 15 on the 64 pixels of the cursor's cell.

    TextCursor cursor() const { return cursor_; }
    bool rowEndHeld() const { return rowEndHeld_; }
    void restore(TextCursor cursor, bool rowEndHeld);
    // Puts back a cursor and held flag saved earlier.

private:
    void endLine();
    void drawGlyph(unsigned char code);

    Page& page_;
    TextCursor cursor_{};
    bool rowEndHeld_ = false;
};

}  // namespace qm

/*
 * Prints through a TextGrid and reads the result back from the pixels of its 320 by 200 page,
 * which holds 25 rows of 40 cells, each 8 by 8 and numbered from 1. Much of it concerns the held
 * row end: text that exactly fills column 40 leaves the cursor there with a flag set, and the next
 * print decides whether a new row is needed. The other tests cover moving a text that does not
 * fit, scrolling rows 1 to 24 while row 25 stays, drawing glyphs, inverting the cursor cell, and
 * clamping or restoring the cursor.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "present/text_grid.h"
#include "tests/support/scripted_devices.h"

namespace qm {
namespace {

using test::textRow;

struct TextGridTest : ::testing::Test {
    // Declared before the grid, which binds to this page and is initialised after it.
    std::unique_ptr<Page> page = std::make_unique<Page>();
    TextGrid grid{*page};

    std::string row(int number) const {
        std::string text = textRow(*page, number);
        // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the result
        // is an empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // Builds the cursor in a call because the comma in a braced TextCursor would split the
    // arguments of EXPECT_EQ.
    TextCursor at(int row, int column) const { return TextCursor{row, column}; }
};

// From column 1 the line fills row 3, its 40th character being the space before ":)". The last two
// go to row 4, and the line end puts the cursor on row 5.
TEST_F(TextGridTest, VictoryLineOf42CharactersWrapsItsLastTwo) {
    const std::string line = "YOU HAVE WON THE SUN GAMES!! The End!!! :)";
    ASSERT_EQ(line.size(), 42u);
    grid.setTextCursor(3, 1);
    grid.printText(line, true);
    EXPECT_EQ(textRow(*page, 3), line.substr(0, 40));
    EXPECT_EQ(line[39], ' ');
    EXPECT_EQ(row(4), ":)");
    EXPECT_EQ(grid.cursor(), at(5, 1));
    EXPECT_FALSE(grid.rowEndHeld());
}

// The cursor stays on the last cell instead of moving to row 2. Only the flag tells this apart
// from a cursor placed at column 40 with the cell still to be written.
TEST_F(TextGridTest, FortyCharactersHoldTheRowEnd) {
    const std::string full(40, 'x');
    grid.printText(full, false);
    EXPECT_EQ(grid.cursor(), at(1, 40));
    EXPECT_TRUE(grid.rowEndHeld());
    EXPECT_EQ(textRow(*page, 1), full);
}

// The pending row end and the requested line end count as one. If both took effect, "next" would
// land on row 3 with row 2 left blank.
TEST_F(TextGridTest, EmptyLineEndAfterHeldRowEndEndsTheLineOnce) {
    grid.printText(std::string(40, 'x'), false);
    grid.printText("", true);
    EXPECT_EQ(grid.cursor(), at(2, 1));
    EXPECT_FALSE(grid.rowEndHeld());
    grid.printText("next", false);
    EXPECT_EQ(row(2), "next");
    EXPECT_EQ(row(3), "");
}

// The held row end is carried out before the first character is drawn, otherwise "a" would
// overwrite the last x.
TEST_F(TextGridTest, NonEmptyTextAfterHeldRowEndStartsOnTheNextRow) {
    grid.printText(std::string(40, 'x'), false);
    grid.printText("ab", false);
    EXPECT_EQ(textRow(*page, 1), std::string(40, 'x'));
    EXPECT_EQ(row(2), "ab");
    EXPECT_EQ(grid.cursor(), at(2, 3));
    EXPECT_FALSE(grid.rowEndHeld());
}

TEST_F(TextGridTest, FortyCharactersWithLineEndEndTheLineOnce) {
    grid.printText(std::string(40, 'x'), true);
    EXPECT_EQ(grid.cursor(), at(2, 1));
    EXPECT_FALSE(grid.rowEndHeld());
    grid.printText("y", true);
    EXPECT_EQ(row(2), "y");
    EXPECT_EQ(grid.cursor(), at(3, 1));
}

// With nothing to draw and no line to end, the row end stays pending.
TEST_F(TextGridTest, EmptyTextWithoutLineEndKeepsTheHeldRowEnd) {
    grid.printText(std::string(40, 'x'), false);
    grid.printText("", false);
    EXPECT_EQ(grid.cursor(), at(1, 40));
    EXPECT_TRUE(grid.rowEndHeld());
}

// Placing the cursor drops the pending row end, so "y" goes to (5, 3) and not to the start of row
// 6.
TEST_F(TextGridTest, SetTextCursorClearsTheHeldRowEnd) {
    grid.printText(std::string(40, 'x'), false);
    grid.setTextCursor(5, 3);
    EXPECT_FALSE(grid.rowEndHeld());
    grid.printText("y", false);
    EXPECT_EQ(grid.cursor(), at(5, 4));
}

TEST_F(TextGridTest, FitCheckMovesATextThatWouldPassColumn40) {
    struct Case {
        int length;
        TextCursor end;
        bool held;
        int rowOfText;
    };
    const Case cases[] = {
        {12, {3, 13}, false, 3},  // 29 + 12 > 40: the whole text goes to the next row
        {11, {2, 40}, true, 2},   // 29 + 11 = 40: stays, and holds the row end
    };
    for (const Case& c : cases) {
        // Both cases share one page, so the text of the first must not show up in the second.
        page->pixels.fill(0);
        grid.setTextCursor(2, 30);
        const std::string text(static_cast<std::size_t>(c.length), 'k');
        grid.printText(text, false);
        EXPECT_EQ(grid.cursor(), c.end) << c.length;
        EXPECT_EQ(grid.rowEndHeld(), c.held) << c.length;
        // A text that stays on row 2 has the blanks of columns 1 to 29 before it.
        const std::string expected = c.rowOfText == 2 ? std::string(29, ' ') + text : text;
        EXPECT_EQ(row(c.rowOfText), expected) << c.length;
        // The other row must be empty, since a text that does not fit moves whole and is not
        // split.
        EXPECT_EQ(row(c.rowOfText == 2 ? 3 : 2), "") << c.length;
    }
}

// At column 1 a longer text gains nothing from a new row, so it is split: 45 characters give 40 on
// row 1 and 5 on row 2.
TEST_F(TextGridTest, FitCheckLeavesColumn1Alone) {
    grid.setTextCursor(1, 1);
    grid.printText(std::string(45, 'm'), false);
    EXPECT_EQ(textRow(*page, 1), std::string(40, 'm'));
    EXPECT_EQ(row(2), std::string(5, 'm'));
    EXPECT_EQ(grid.cursor(), at(2, 6));
}

TEST_F(TextGridTest, EndingTheLineOnRow24ScrollsRows1To24Only) {
    // Gives each row its own letter, A to Y, so a moved row can be recognised. Without line ends,
    // even row 25 does not scroll.
    for (int r = 1; r <= 25; ++r) {
        grid.setTextCursor(r, 1);
        grid.printText(std::string(1, static_cast<char>('A' + r - 1)), false);
    }
    grid.setTextCursor(24, 5);
    grid.printText("end", false);
    // A copy taken just before the line end, to compare the scroll pixel by pixel.
    const Page before = *page;
    grid.printText("", true);
    EXPECT_EQ(grid.cursor(), at(24, 1));
    // pixel rows 8..191 moved up to 0..183
    for (int y = 0; y < 184; ++y) {
        for (int x = 0; x < pageWidth; ++x) ASSERT_EQ(page->at(x, y), before.at(x, y + 8)) << x << "," << y;
    }
    // Row 24, pixel rows 184 to 191, is blanked once its text has moved up.
    for (int y = 184; y < 192; ++y) {
        for (int x = 0; x < pageWidth; ++x) ASSERT_EQ(page->at(x, y), 0) << x << "," << y;
    }
    for (int y = 192; y < pageHeight; ++y) {
        for (int x = 0; x < pageWidth; ++x) ASSERT_EQ(page->at(x, y), before.at(x, y)) << x << "," << y;
    }
    EXPECT_EQ(row(1), "B");
    EXPECT_EQ(row(23), "X   end");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(row(25), "Y");
}

// Row 25 lies outside the scrolled area, so its text stays in place while rows 1 to 24 move up and
// the cursor goes to row 24.
TEST_F(TextGridTest, TextOnRow25EndsItsLineIntoRow24) {
    grid.setTextCursor(1, 1);
    grid.printText("top", false);
    grid.setTextCursor(25, 1);
    grid.printText("bottom", true);
    EXPECT_EQ(grid.cursor(), at(24, 1));
    EXPECT_EQ(row(25), "bottom");
    EXPECT_EQ(row(1), "");  // the scroll pushed "top" out
}

TEST_F(TextGridTest, GlyphRepaintsItsWholeCellWhiteOnBlack) {
    // Colour 9 is neither the 15 nor the 0 of a glyph, so a pixel the printing missed or wrongly
    // touched stands out.
    page->pixels.fill(9);
    grid.setTextCursor(4, 6);
    // The literal is in two pieces because A is a hex digit and would otherwise be read as part of
    // the \xdb escape.
    grid.printText(
        "\xdb"
        "A",
        false);
    const int left = 5 * 8;
    const int top = 3 * 8;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(page->at(left + x, top + y), 15) << x << "," << y;
    }
    // 'A' rows: 30 78 cc cc fc cc cc 00
    const char* shape[8] = {"..XX....", ".XXXX...", "XX..XX..", "XX..XX..",
                            "XXXXXX..", "XX..XX..", "XX..XX..", "........"};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t expected = shape[y][x] == 'X' ? 15 : 0;
            ASSERT_EQ(page->at(left + 8 + x, top + y), expected) << x << "," << y;
        }
    }
    // the cells around are untouched
    EXPECT_EQ(page->at(left - 1, top), 9);
    EXPECT_EQ(page->at(left + 16, top), 9);
    EXPECT_EQ(page->at(left, top - 1), 9);
    EXPECT_EQ(page->at(left, top + 8), 9);
}

TEST_F(TextGridTest, EveryByteIsDrawnAsItsGlyph) {
    // Listed as characters because a string built from a plain literal would end at the NUL. None
    // of these codes acts as a control: line feed and carriage return also take one cell each, so
    // five codes leave the cursor at column 6.
    const std::string codes = {'\x07', '\x0a', '\x0d', '\x1f', '\x00'};
    grid.printText(codes, false);
    EXPECT_EQ(grid.cursor(), at(1, 6));
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Glyph& glyph = font8x8[static_cast<unsigned char>(codes[i])];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Bit 7 of a glyph row is its leftmost pixel.
                const bool set = (glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1;
                ASSERT_EQ(page->at(static_cast<int>(i) * 8 + x, y), set ? 15 : 0) << i;
            }
        }
    }
}

// Inverting is an exclusive or with 15, which swaps 0 and 15, so a second call undoes the first.
TEST_F(TextGridTest, InvertingTheCursorCellTwiceRestoresIt) {
    grid.printText("Q", false);
    const Page before = *page;
    grid.setTextCursor(1, 1);
    grid.invertCursorCell();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(page->at(x, y), before.at(x, y) ^ 15);
    }
    EXPECT_EQ(page->at(8, 0), before.at(8, 0));
    EXPECT_EQ(row(1), "Q");  // textRow reads the inverted glyph too
    grid.invertCursorCell();
    EXPECT_EQ(page->pixels, before.pixels);
}

TEST_F(TextGridTest, BlankCellInvertsToASolidWhiteBlock) {
    grid.setTextCursor(25, 40);
    grid.invertCursorCell();
    // The last cell of the page: column 40 starts at x = 39 * 8 = 312 and row 25 at y = 24 * 8 =
    // 192.
    for (int y = 192; y < 200; ++y) {
        for (int x = 312; x < 320; ++x) EXPECT_EQ(page->at(x, y), 15);
    }
}

// Unlike setTextCursor, homeCursor leaves the held flag set although the cursor is no longer at
// column 40.
TEST_F(TextGridTest, HomeCursorKeepsThePageAndTheHeldRowEnd) {
    grid.setTextCursor(9, 1);
    grid.printText(std::string(40, 'M'), false);
    const Page before = *page;
    grid.homeCursor();
    EXPECT_EQ(grid.cursor(), at(1, 1));
    EXPECT_TRUE(grid.rowEndHeld());
    EXPECT_EQ(*page, before);
}

// Row and column are clamped separately, to 1..25 and 1..40: (-5, 20) becomes (1, 20) and keeps
// its column.
TEST_F(TextGridTest, CursorOutsideTheGridIsClamped) {
    struct Case {
        int row, column;
        TextCursor expected;
    };
    const Case cases[] = {{0, 0, {1, 1}}, {26, 41, {25, 40}}, {-5, 20, {1, 20}}, {12, 99, {12, 40}}};
    for (const Case& c : cases) {
        grid.setTextCursor(c.row, c.column);
        EXPECT_EQ(grid.cursor(), c.expected) << c.row << "," << c.column;
    }
}

TEST_F(TextGridTest, RestorePutsBackCursorAndHeldFlag) {
    grid.printText(std::string(40, 'x'), false);
    const TextCursor kept = grid.cursor();
    const bool keptHeld = grid.rowEndHeld();
    grid.printText("more", true);
    // setTextCursor could not do this, as it would clear the flag that has to come back with the
    // cursor.
    grid.restore(kept, keptHeld);
    EXPECT_EQ(grid.cursor(), at(1, 40));
    EXPECT_TRUE(grid.rowEndHeld());
}

}  // namespace
}  // namespace qm

#pragma once
// Line input at the text cursor, for the "? " prompts.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "present/page.h"
#include "present/text_grid.h"

namespace qm {

// False when a comma stands outside double quotes, or anything follows the
// closing quote of a text that began with one.
bool readsAsOneValue(std::string_view typed);
// The typed text without the opening and closing quote of a quoted text.
std::string withoutQuotes(std::string_view typed);

// What a line editor works with, lent by the presentation layer for one line.
struct LineEditorParts {
    Page& page;
    TextGrid& text;        // the grid over page, its cursor where the line begins
    Page& keptPage;        // takes the page as it stands when the line begins
    std::mutex& pageLock;  // held for every change to page: it is shown while a line is edited
    std::function<std::string()> pollKey;          // "", one character, or NUL plus an extended code
    std::function<void(std::uint32_t ms)> sleepMs;  // waits between looks at the keys
};

// Edits one line: echoes typed characters, takes Backspace, Tab and the bell,
// and keeps the line one value.
class LineEditor {
public:
    explicit LineEditor(LineEditorParts parts) : parts_(std::move(parts)) {}

    // Edits at the text cursor until Enter, then ends the line; returns the
    // typed text without its quotes. What pollKey throws passes through.
    std::string run();

private:
    void handle(unsigned char code);
    void typeTab();
    void append(char c);
    void removeLast();
    void echo(char c);
    void markCursor();
    std::string nextKey();

    LineEditorParts parts_;
    std::string typed_;
    TextCursor keptCursor_{};
    bool keptHeld_ = false;
};

}  // namespace qm

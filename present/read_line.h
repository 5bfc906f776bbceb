#pragma once
// Line input at the text cursor, for the "? " prompts.

#include <string>
#include <string_view>

#include "text_grid.h"

namespace qm {

class Presentation;

bool readsAsOneValue(std::string_view typed);
// False when a comma stands outside double quotes, or anything follows the
// closing quote of a text that began with one.
std::string withoutQuotes(std::string_view typed);
// The typed text without the opening and closing quote of a quoted text.

class LineEditor {
public:
    explicit LineEditor(Presentation& layer) : layer_(layer) {}

    std::string run();
    // Edits until Enter; the page, cursor and held row end are those of the presentation.

private:
    void handle(unsigned char key);
    void append(char c);
    void removeLast();
    void markCursor();
    std::string nextKey();

    Presentation& layer_;
    std::string typed_;
    TextCursor keptCursor_{};
    bool keptHeld_ = false;
};

}  // namespace qm

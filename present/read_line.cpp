/*
 * Edits one line on the page and in typed_ side by side. run fetches keys one at a time and gives
 * each to handle; typed characters go through append, which echoes them and takes back one that
 * would spoil the single value. Taking back restores the page kept at the start and echoes the
 * remaining text again, so screen and string stay in step.
 */
#include "present/read_line.h"

namespace qm {

namespace {

constexpr unsigned char bell = 7;
constexpr unsigned char backspace = 8;
constexpr unsigned char tab = 9;
constexpr unsigned char enter = 13;

constexpr std::size_t maxTyped = 255;
constexpr std::size_t tabStop = 8;
constexpr std::uint32_t attemptMs = 10;
constexpr std::uint32_t bellMs = 250;

// Line feed, vertical tab, form feed and codes 28 to 31: control codes that
// would move the cursor, so they type nothing.
bool passedOver(unsigned char code) {
    switch (code) {
        case 10: case 11: case 12: case 28: case 29: case 30: case 31:
            return true;
        default:
            return false;
    }
}

}  // namespace

// An open quote still passes, since the text is checked after each character: "a,b and "a,b" are
// one value, "a"b and a,b are not.
bool readsAsOneValue(std::string_view typed) {
    if (!typed.empty() && typed.front() == '"') {
        std::size_t closing = typed.find('"', 1);
        return closing == std::string_view::npos || closing + 1 == typed.size();
    }
    return typed.find(',') == std::string_view::npos;
}

std::string withoutQuotes(std::string_view typed) {
    if (typed.empty() || typed.front() != '"') return std::string(typed);
    typed.remove_prefix(1);
    // The opening quote is already gone here, so a lone one is not removed twice.
    if (!typed.empty() && typed.back() == '"') typed.remove_suffix(1);
    return std::string(typed);
}

std::string LineEditor::run() {
    {
        std::lock_guard<std::mutex> lock(parts_.pageLock);
        parts_.keptPage = parts_.page;
    }
    // Kept along with the page and before the first cursor mark, so removeLast returns to an
    // unmarked start of the line.
    keptCursor_ = parts_.text.cursor();
    keptHeld_ = parts_.text.rowEndHeld();
    for (;;) {
        markCursor();
        const std::string key = nextKey();
        markCursor();  // the second inversion removes the mark
        const auto code = static_cast<unsigned char>(key[0]);
        if (code == enter) break;
        handle(code);
    }
    {
        std::lock_guard<std::mutex> lock(parts_.pageLock);
        parts_.text.printText({}, true);
    }
    return withoutQuotes(typed_);
}

std::string LineEditor::nextKey() {
    for (;;) {
        std::string key = parts_.pollKey();
        // Empty polls and two-character extended keys are both skipped, so run can read key[0].
        if (key.size() == 1) return key;
        parts_.sleepMs(attemptMs);
    }
}

void LineEditor::handle(unsigned char code) {
    if (code == backspace) {
        if (!typed_.empty()) removeLast();
    } else if (code == tab) {
        typeTab();
    } else if (code == bell) {
        parts_.sleepMs(bellMs);
    } else if (!passedOver(code)) {
        append(static_cast<char>(code));
    }
}

void LineEditor::typeTab() {
    // Counted before typing: a space that the value rule or the length limit
    // takes back, or passes over, must not keep the tab going.
    const std::size_t spaces = tabStop - typed_.size() % tabStop;
    for (std::size_t i = 0; i < spaces; ++i) append(' ');
}

void LineEditor::append(char c) {
    if (typed_.size() >= maxTyped) return;
    typed_.push_back(c);
    echo(c);
    if (!readsAsOneValue(typed_)) removeLast();
}

void LineEditor::removeLast() {
    typed_.pop_back();
    {
        std::lock_guard<std::mutex> lock(parts_.pageLock);
        // Rebuilt from the start, because the echo may have moved to a new row or scrolled the
        // page, which erasing one cell would not undo.
        parts_.page = parts_.keptPage;
        parts_.text.restore(keptCursor_, keptHeld_);
    }
    for (char c : typed_) echo(c);
}

void LineEditor::echo(char c) {
    std::lock_guard<std::mutex> lock(parts_.pageLock);
    parts_.text.printText(std::string_view(&c, 1), false);
}

void LineEditor::markCursor() {
    std::lock_guard<std::mutex> lock(parts_.pageLock);
    parts_.text.invertCursorCell();
}

}  // namespace qm

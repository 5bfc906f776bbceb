#include "read_line.h"

#include "presentation.h"

namespace qm {

namespace {
constexpr std::size_t maxTyped = 255;
constexpr std::uint32_t attemptMs = 10;
constexpr std::uint32_t bellMs = 250;
}  // namespace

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
    if (!typed.empty() && typed.back() == '"') typed.remove_suffix(1);
    return std::string(typed);
}

std::string LineEditor::run() {
    {
        Presentation::PageGuard guard(layer_);
        layer_.keptPage_ = layer_.page_;
    }
    keptCursor_ = layer_.text_.cursor();
    keptHeld_ = layer_.text_.rowEndHeld();
    for (;;) {
        markCursor();
        const std::string key = nextKey();
        markCursor();  // the second inversion removes the mark
        const auto code = static_cast<unsigned char>(key[0]);
        if (code == 13) break;
        handle(code);
    }
    layer_.printText({}, true);
    return withoutQuotes(typed_);
}

std::string LineEditor::nextKey() {
    for (;;) {
        std::string key = layer_.pollKey();
        if (key.size() == 1) return key;
        layer_.host_.sleepMs(attemptMs);
    }
}

void LineEditor::handle(unsigned char code) {
    switch (code) {
        case 8:
            if (!typed_.empty()) removeLast();
            return;
        case 9: {
            // Counted before typing: a space that the value rule takes back
            // again must not keep the tab going.
            const std::size_t spaces = 8 - typed_.size() % 8;
            for (std::size_t i = 0; i < spaces; ++i) append(' ');
            return;
        }
        case 7:
            layer_.host_.sleepMs(bellMs);
            return;
        case 10: case 11: case 12: case 28: case 29: case 30: case 31:
            return;
        default:
            append(static_cast<char>(code));
    }
}

void LineEditor::append(char c) {
    if (typed_.size() >= maxTyped) return;
    typed_.push_back(c);
    layer_.printText(std::string_view(&c, 1), false);
    if (!readsAsOneValue(typed_)) removeLast();
}

void LineEditor::removeLast() {
    typed_.pop_back();
    {
        Presentation::PageGuard guard(layer_);
        layer_.page_ = layer_.keptPage_;
        layer_.text_.restore(keptCursor_, keptHeld_);
    }
    for (char c : typed_) layer_.printText(std::string_view(&c, 1), false);
}

void LineEditor::markCursor() {
    Presentation::PageGuard guard(layer_);
    layer_.text_.invertCursorCell();
}

}  // namespace qm

#include "present/web_keys.h"

#include <array>
#include <optional>

namespace qm {

namespace {

struct NamedKey {
    std::string_view name;
    KeyEntry entry;
    bool keepFromBrowser;
};

// The named keys with an entry: the four with a character, then the extended ones.
constexpr std::array<NamedKey, 26> namedKeys{{
    {"Enter", {13, 28}, true},    {"Backspace", {8, 14}, true},  {"Tab", {9, 15}, true},
    {"Escape", {27, 1}, false},   {"ArrowUp", {0, 72}, true},    {"ArrowDown", {0, 80}, true},
    {"ArrowLeft", {0, 75}, true}, {"ArrowRight", {0, 77}, true}, {"Home", {0, 71}, true},
    {"End", {0, 79}, true},       {"PageUp", {0, 73}, true},     {"PageDown", {0, 81}, true},
    {"Insert", {0, 82}, true},    {"Delete", {0, 83}, true},     {"F1", {0, 59}, true},
    {"F2", {0, 60}, true},        {"F3", {0, 61}, true},         {"F4", {0, 62}, true},
    {"F5", {0, 63}, false},       {"F6", {0, 64}, true},         {"F7", {0, 65}, true},
    {"F8", {0, 66}, true},        {"F9", {0, 67}, true},         {"F10", {0, 68}, true},
    {"F11", {0, 133}, false},     {"F12", {0, 134}, false},
}};

// PC scan codes of the character keys, by physical key: each row's keys
// have consecutive codes from its first.
struct ScanRow {
    std::array<std::string_view, 13> codes;
    std::uint8_t firstCode;
};

constexpr std::array<ScanRow, 4> scanRows{{
    {{"Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9", "Digit0", "Minus",
      "Equal"},
     2},
    {{"KeyQ", "KeyW", "KeyE", "KeyR", "KeyT", "KeyY", "KeyU", "KeyI", "KeyO", "KeyP", "BracketLeft", "BracketRight"},
     16},
    {{"KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH", "KeyJ", "KeyK", "KeyL", "Semicolon", "Quote", "Backquote"}, 30},
    {{"Backslash", "KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM", "Comma", "Period", "Slash"}, 43},
}};

struct ScanKey {
    std::string_view code;
    std::uint8_t scanCode;
};

// The keys outside the four rows, the keypad's with Num Lock on.
constexpr std::array<ScanKey, 17> otherScanKeys{{
    {"Space", 57},
    {"IntlBackslash", 86},
    {"NumpadMultiply", 55},
    {"NumpadDivide", 53},
    {"Numpad7", 71},
    {"Numpad8", 72},
    {"Numpad9", 73},
    {"NumpadSubtract", 74},
    {"Numpad4", 75},
    {"Numpad5", 76},
    {"Numpad6", 77},
    {"NumpadAdd", 78},
    {"Numpad1", 79},
    {"Numpad2", 80},
    {"Numpad3", 81},
    {"Numpad0", 82},
    {"NumpadDecimal", 83},
}};

std::uint8_t scanCodeOf(std::string_view code) {
    for (const ScanRow& row : scanRows) {
        for (std::size_t at = 0; at < row.codes.size(); ++at) {
            if (!row.codes[at].empty() && row.codes[at] == code) return static_cast<std::uint8_t>(row.firstCode + at);
        }
    }
    for (const ScanKey& key : otherScanKeys)
        if (key.code == code) return key.scanCode;
    return 0;
}

// The one Latin-1 character a key string holds; none when it holds a name,
// several characters or one past Latin-1, which a byte cannot carry.
std::optional<unsigned char> latin1Character(std::string_view key) {
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) < 0x80) return static_cast<unsigned char>(key[0]);
    if (key.size() == 2) {
        const auto lead = static_cast<unsigned char>(key[0]);
        const auto trail = static_cast<unsigned char>(key[1]);
        if ((lead == 0xC2 || lead == 0xC3) && (trail & 0xC0) == 0x80)
            return static_cast<unsigned char>(((lead & 0x03) << 6) | (trail & 0x3F));
    }
    return std::nullopt;
}

bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

WebKeyMeaning webKeyMeaning(const WebKeyEvent& event) {
    const bool plain = !event.ctrl && !event.alt && !event.meta;
    if (const std::optional<unsigned char> character = latin1Character(event.key)) {
        // Ctrl with a letter gives its control code, as the desktop's keyboard does.
        const unsigned char given = event.ctrl && isLetter(*character) ? (*character & 0x1F) : *character;
        return WebKeyMeaning{true, KeyEntry{given, scanCodeOf(event.code)}, plain};
    }
    for (const NamedKey& named : namedKeys)
        if (named.name == event.key) return WebKeyMeaning{true, named.entry, plain && named.keepFromBrowser};
    return WebKeyMeaning{};
}

}  // namespace qm

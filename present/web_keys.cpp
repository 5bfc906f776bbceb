#include "present/web_keys.h"

#include <algorithm>
#include <array>
#include <optional>

#include "present/pc_scan_codes.h"

namespace qm {

namespace {

// The keys with an entry that the page leaves to the browser even when
// pressed alone: Escape, F5 (reload), F11 (full screen) and F12 (the developer tools).
constexpr std::array<std::string_view, 4> keysLeftToBrowser{"Escape", "F5", "F11", "F12"};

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
        const PcKey* key = pcKeyByCode(event.code);
        return WebKeyMeaning{true, KeyEntry{given, key != nullptr ? key->scanCode : std::uint8_t{0}}, plain};
    }
    // A key without a character is known by its name, which the table's own names are.
    const PcKey* named = pcKeyByCode(event.key);
    if (named == nullptr || named->kind == PcKey::Kind::Character) return WebKeyMeaning{};
    const KeyEntry entry{named->kind == PcKey::Kind::Control ? named->plain : std::uint8_t{0}, named->scanCode};
    const bool leftToBrowser =
        std::find(keysLeftToBrowser.begin(), keysLeftToBrowser.end(), event.key) != keysLeftToBrowser.end();
    return WebKeyMeaning{true, entry, plain && !leftToBrowser};
}

}  // namespace qm

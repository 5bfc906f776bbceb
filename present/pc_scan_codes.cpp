/*
 * Keeps one fixed table of keys and answers from it in three ways: the whole list, the entry with
 * a given key name, and the entry whose key types a given character. Both searches run from the
 * top of the table and return the first match, or null when there is none, so a caller must test
 * the result. The table is a compile-time constant, so the span and the pointers handed out refer
 * to its own entries and stay valid until the program ends.
 */
#include "present/pc_scan_codes.h"

#include <algorithm>
#include <array>

namespace qm {

namespace {

using Kind = PcKey::Kind;

// Each row gives the kind, the key's name, its scan code, then the characters typed without and
// with Shift on a US layout; rows that end at the scan code leave both characters to PcKey's
// defaults. The name is unique but the scan code is not: 0x47 is both Numpad7 and Home, told apart
// by kind, while 0x35 is Slash and NumpadDivide, both of kind Character. Codes cannot be worked
// out from a key's number either, since F10 has 0x44 and F11 has 0x85. The array's size follows
// from the rows.
constexpr std::array pcKeyTable{
    PcKey{Kind::Control, "Escape", 0x01, 27, 27},
    PcKey{Kind::Character, "Digit1", 0x02, '1', '!'},
    PcKey{Kind::Character, "Digit2", 0x03, '2', '@'},
    PcKey{Kind::Character, "Digit3", 0x04, '3', '#'},
    PcKey{Kind::Character, "Digit4", 0x05, '4', '$'},
    PcKey{Kind::Character, "Digit5", 0x06, '5', '%'},
    PcKey{Kind::Character, "Digit6", 0x07, '6', '^'},
    PcKey{Kind::Character, "Digit7", 0x08, '7', '&'},
    PcKey{Kind::Character, "Digit8", 0x09, '8', '*'},
    PcKey{Kind::Character, "Digit9", 0x0A, '9', '('},
    PcKey{Kind::Character, "Digit0", 0x0B, '0', ')'},
    PcKey{Kind::Character, "Minus", 0x0C, '-', '_'},
    PcKey{Kind::Character, "Equal", 0x0D, '=', '+'},
    PcKey{Kind::Control, "Backspace", 0x0E, 8, 8},
    PcKey{Kind::Control, "Tab", 0x0F, 9, 9},
    PcKey{Kind::Character, "KeyQ", 0x10, 'q', 'Q'},
    PcKey{Kind::Character, "KeyW", 0x11, 'w', 'W'},
    PcKey{Kind::Character, "KeyE", 0x12, 'e', 'E'},
    PcKey{Kind::Character, "KeyR", 0x13, 'r', 'R'},
    PcKey{Kind::Character, "KeyT", 0x14, 't', 'T'},
    PcKey{Kind::Character, "KeyY", 0x15, 'y', 'Y'},
    PcKey{Kind::Character, "KeyU", 0x16, 'u', 'U'},
    PcKey{Kind::Character, "KeyI", 0x17, 'i', 'I'},
    PcKey{Kind::Character, "KeyO", 0x18, 'o', 'O'},
    PcKey{Kind::Character, "KeyP", 0x19, 'p', 'P'},
    PcKey{Kind::Character, "BracketLeft", 0x1A, '[', '{'},
    PcKey{Kind::Character, "BracketRight", 0x1B, ']', '}'},
    PcKey{Kind::Control, "Enter", 0x1C, 13, 13},
    PcKey{Kind::Character, "KeyA", 0x1E, 'a', 'A'},
    PcKey{Kind::Character, "KeyS", 0x1F, 's', 'S'},
    PcKey{Kind::Character, "KeyD", 0x20, 'd', 'D'},
    PcKey{Kind::Character, "KeyF", 0x21, 'f', 'F'},
    PcKey{Kind::Character, "KeyG", 0x22, 'g', 'G'},
    PcKey{Kind::Character, "KeyH", 0x23, 'h', 'H'},
    PcKey{Kind::Character, "KeyJ", 0x24, 'j', 'J'},
    PcKey{Kind::Character, "KeyK", 0x25, 'k', 'K'},
    PcKey{Kind::Character, "KeyL", 0x26, 'l', 'L'},
    PcKey{Kind::Character, "Semicolon", 0x27, ';', ':'},
    PcKey{Kind::Character, "Quote", 0x28, '\'', '"'},
    PcKey{Kind::Character, "Backquote", 0x29, '`', '~'},
    PcKey{Kind::Character, "Backslash", 0x2B, '\\', '|'},
    PcKey{Kind::Character, "KeyZ", 0x2C, 'z', 'Z'},
    PcKey{Kind::Character, "KeyX", 0x2D, 'x', 'X'},
    PcKey{Kind::Character, "KeyC", 0x2E, 'c', 'C'},
    PcKey{Kind::Character, "KeyV", 0x2F, 'v', 'V'},
    PcKey{Kind::Character, "KeyB", 0x30, 'b', 'B'},
    PcKey{Kind::Character, "KeyN", 0x31, 'n', 'N'},
    PcKey{Kind::Character, "KeyM", 0x32, 'm', 'M'},
    PcKey{Kind::Character, "Comma", 0x33, ',', '<'},
    PcKey{Kind::Character, "Period", 0x34, '.', '>'},
    PcKey{Kind::Character, "Slash", 0x35, '/', '?'},
    PcKey{Kind::Character, "NumpadDivide", 0x35},
    PcKey{Kind::Character, "NumpadMultiply", 0x37},
    PcKey{Kind::Character, "Space", 0x39, ' ', ' '},
    PcKey{Kind::Extended, "F1", 0x3B},
    PcKey{Kind::Extended, "F2", 0x3C},
    PcKey{Kind::Extended, "F3", 0x3D},
    PcKey{Kind::Extended, "F4", 0x3E},
    PcKey{Kind::Extended, "F5", 0x3F},
    PcKey{Kind::Extended, "F6", 0x40},
    PcKey{Kind::Extended, "F7", 0x41},
    PcKey{Kind::Extended, "F8", 0x42},
    PcKey{Kind::Extended, "F9", 0x43},
    PcKey{Kind::Extended, "F10", 0x44},
    // The keypad with Num Lock on; off, its keys are the extended ones below.
    PcKey{Kind::Character, "Numpad7", 0x47},
    PcKey{Kind::Extended, "Home", 0x47},
    PcKey{Kind::Character, "Numpad8", 0x48},
    PcKey{Kind::Extended, "ArrowUp", 0x48},
    PcKey{Kind::Character, "Numpad9", 0x49},
    PcKey{Kind::Extended, "PageUp", 0x49},
    PcKey{Kind::Character, "NumpadSubtract", 0x4A},
    PcKey{Kind::Character, "Numpad4", 0x4B},
    PcKey{Kind::Extended, "ArrowLeft", 0x4B},
    PcKey{Kind::Character, "Numpad5", 0x4C},
    PcKey{Kind::Character, "Numpad6", 0x4D},
    PcKey{Kind::Extended, "ArrowRight", 0x4D},
    PcKey{Kind::Character, "NumpadAdd", 0x4E},
    PcKey{Kind::Character, "Numpad1", 0x4F},
    PcKey{Kind::Extended, "End", 0x4F},
    PcKey{Kind::Character, "Numpad2", 0x50},
    PcKey{Kind::Extended, "ArrowDown", 0x50},
    PcKey{Kind::Character, "Numpad3", 0x51},
    PcKey{Kind::Extended, "PageDown", 0x51},
    PcKey{Kind::Character, "Numpad0", 0x52},
    PcKey{Kind::Extended, "Insert", 0x52},
    PcKey{Kind::Character, "NumpadDecimal", 0x53},
    PcKey{Kind::Extended, "Delete", 0x53},
    // The key beside the left Shift of a keyboard of 102 keys; a US one lacks it.
    PcKey{Kind::Character, "IntlBackslash", 0x56},
    PcKey{Kind::Extended, "F11", 0x85},
    PcKey{Kind::Extended, "F12", 0x86},
};

}  // namespace

// The entries come in rising order of scan code, with those that share a code next to each other.
std::span<const PcKey> pcKeys() { return pcKeyTable; }

// The name must match exactly, upper and lower case included. Keys without a row, such as
// ShiftLeft or NumpadEnter, give null.
const PcKey* pcKeyByCode(std::string_view code) {
    const auto found =
        std::find_if(pcKeyTable.begin(), pcKeyTable.end(), [code](const PcKey& key) { return key.code == code; });
    return found == pcKeyTable.end() ? nullptr : &*found;
}

// Finds the key but not whether Shift is needed: 'a' and 'A' both give KeyA, and the caller learns
// which by comparing the character with the entry's plain and shifted ones. A line feed, 10, gives
// null, as Enter is listed under 13.
const PcKey* pcKeyTyping(unsigned char character) {
    // Zero is no typed character, and turning it away here keeps it from matching a row whose
    // characters are zero.
    if (character == 0) return nullptr;
    const auto found = std::find_if(pcKeyTable.begin(), pcKeyTable.end(), [character](const PcKey& key) {
        return key.plain == character || key.shifted == character;
    });
    return found == pcKeyTable.end() ? nullptr : &*found;
}

}  // namespace qm

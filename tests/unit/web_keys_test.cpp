// The meaning of a browser's keydown events: the entry each key brings, the
// same as the desktop's keys bring, and which keys the page keeps from the browser.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/web_keys.h"

namespace qm {
namespace {

// One bit for each modifier, so a case can combine them with |. Shift has no bit because the
// character in `key` already reflects it.
enum Modifier : unsigned { none = 0, ctrl = 1, alt = 2, meta = 4 };

// One keydown event and the meaning expected of it. The entry is compared even when hasEntry is
// false, so such cases must give 0 for both character and scanCode.
struct KeyCase {
    std::string_view key;
    std::string_view code;
    unsigned modifiers;
    bool hasEntry;
    std::uint8_t character;
    std::uint8_t scanCode;
    bool keepFromBrowser;
};

// The three flags are passed by position as ctrl, alt, meta. All are bool, so a swapped pair would
// still compile and only the cases with modifiers would notice.
WebKeyMeaning meaningOf(const KeyCase& c) {
    return webKeyMeaning(
        WebKeyEvent{c.key, c.code, (c.modifiers & ctrl) != 0, (c.modifiers & alt) != 0, (c.modifiers & meta) != 0});
}

void expectCases(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        const WebKeyMeaning meaning = meaningOf(c);
        // Names the case in each failure message, since a failed EXPECT lets the loop go on to the
        // remaining cases.
        const std::string what = "key \"" + std::string(c.key) + "\", code " + std::string(c.code) + ", modifiers " +
                                 std::to_string(c.modifiers);
        EXPECT_EQ(meaning.hasEntry, c.hasEntry) << what;
        EXPECT_EQ(meaning.entry, (KeyEntry{c.character, c.scanCode})) << what;
        EXPECT_EQ(meaning.keepFromBrowser, c.keepFromBrowser) << what;
    }
}

// The character comes from `key` and the scan code from `code`, the physical key: "1" and "!"
// differ in character but share scan code 2. Numpad8 typing '8' brings 72, the same scan code as
// the up arrow, so only the character tells the two apart.
TEST(WebKeys, CharactersFollowShiftAndCapsLockWithTheirKeysScanCode) {
    // The browser's `key` already carries Shift and Caps Lock.
    expectCases({
        {"w", "KeyW", none, true, 'w', 17, true},
        {"W", "KeyW", none, true, 'W', 17, true},  // Shift, or Caps Lock
        {"x", "KeyX", none, true, 'x', 45, true},
        {"a", "KeyA", none, true, 'a', 30, true},
        {"q", "KeyQ", none, true, 'q', 16, true},
        {"1", "Digit1", none, true, '1', 2, true},
        {"!", "Digit1", none, true, '!', 2, true},
        {"0", "Digit0", none, true, '0', 11, true},
        {"=", "Equal", none, true, '=', 13, true},
        {"]", "BracketRight", none, true, ']', 27, true},
        {"`", "Backquote", none, true, '`', 41, true},
        {"\\", "Backslash", none, true, '\\', 43, true},
        {"/", "Slash", none, true, '/', 53, true},  // Firefox's quick find would take it
        {"'", "Quote", none, true, '\'', 40, true},
        {",", "Comma", none, true, ',', 51, true},
        {"\"", "Quote", none, true, '"', 40, true},
        {" ", "Space", none, true, ' ', 57, true},  // the page would scroll
        {"8", "Numpad8", none, true, '8', 72, true},
        {"+", "NumpadAdd", none, true, '+', 78, true},
        {"<", "IntlBackslash", none, true, '<', 86, true},
    });
}

// `key` arrives as UTF-8 and must decode to a single character no higher than 0xFF: the bytes C3
// A9 are U+00E9 and give the one byte 0xE9. The euro sign, U+20AC, is past that range and gives no
// entry, and neither do two characters or a lone lead byte. An empty `code` does not lose the
// character; its scan code is just 0.
TEST(WebKeys, OtherLayoutsGiveTheirCharacterWithThePhysicalKeysScanCode) {
    expectCases({
        {"z", "KeyY", none, true, 'z', 21, true},               // German layout
        {"a", "KeyQ", none, true, 'a', 16, true},               // French layout
        {"\xC3\xA9", "Digit2", none, true, 0xE9, 3, true},      // é, French layout
        {"\xC3\x9F", "Minus", none, true, 0xDF, 12, true},      // ß, German layout
        {"\xC2\xA7", "Backquote", none, true, 0xA7, 41, true},  // §
        {"q", "", none, true, 'q', 0, true},                    // a key the browser cannot place
        {"\xE2\x82\xAC", "KeyE", alt, false, 0, 0, false},      // €, past Latin-1
        {"\xD0\xB6", "Semicolon", none, false, 0, 0, false},    // Cyrillic zhe
        {"ab", "KeyA", none, false, 0, 0, false},               // not one character
        {"\xC3", "KeyA", none, false, 0, 0, false},             // a broken character
    });
}

// The control code is the letter's place in the alphabet whatever its case: a gives 1, W gives 23,
// z gives 26. A digit with Ctrl keeps its own character, as do letters with Alt or Meta. In each
// of these cases the entry still reaches the game although the browser keeps the key.
TEST(WebKeys, CtrlWithALetterGivesItsControlCodeAndIsLeftToTheBrowser) {
    expectCases({
        {"a", "KeyA", ctrl, true, 1, 30, false},
        {"W", "KeyW", ctrl, true, 23, 17, false},
        {"z", "KeyZ", ctrl, true, 26, 44, false},
        {"1", "Digit1", ctrl, true, '1', 2, false},
        {"w", "KeyW", alt, true, 'w', 17, false},
        {"w", "KeyW", meta, true, 'w', 17, false},
    });
}

// Both Enter keys bring the same entry, scan code 28 included, so the game cannot tell them apart.
// Escape shows that hasEntry and keepFromBrowser are independent: the game gets 27 and the browser
// still acts on the key. Alt changes nothing in Tab's entry, only who keeps the key.
TEST(WebKeys, EnterBackspaceTabAndEscapeHaveTheirPcCodes) {
    expectCases({
        {"Enter", "Enter", none, true, 13, 28, true},
        {"Enter", "NumpadEnter", none, true, 13, 28, true},
        {"Backspace", "Backspace", none, true, 8, 14, true},
        {"Tab", "Tab", none, true, 9, 15, true},
        {"Tab", "Tab", alt, true, 9, 15, false},         // the system's window switch
        {"Escape", "Escape", none, true, 27, 1, false},  // leaves full screen
    });
}

// Character 0 marks these keys, and the scan code says which one it was. Numpad8 brings 72 here as
// it does when typing '8', but with character 0. Alt with the left arrow leaves the entry
// unchanged and gives the key up to the browser.
TEST(WebKeys, ExtendedKeysGiveNulAndTheirIbmCode) {
    expectCases({
        {"ArrowUp", "ArrowUp", none, true, 0, 72, true},
        {"ArrowDown", "ArrowDown", none, true, 0, 80, true},
        {"ArrowLeft", "ArrowLeft", none, true, 0, 75, true},
        {"ArrowRight", "ArrowRight", none, true, 0, 77, true},
        {"ArrowUp", "Numpad8", none, true, 0, 72, true},  // the keypad without Num Lock
        {"Home", "Home", none, true, 0, 71, true},
        {"End", "End", none, true, 0, 79, true},
        {"PageUp", "PageUp", none, true, 0, 73, true},
        {"PageDown", "PageDown", none, true, 0, 81, true},
        {"Insert", "Insert", none, true, 0, 82, true},
        {"Delete", "Delete", none, true, 0, 83, true},
        {"ArrowLeft", "ArrowLeft", alt, true, 0, 75, false},  // the browser's history
    });
}

// F1 to F10 run on from 59, so F10 is 59 + 9 = 68, but F11 and F12 are outside that run at 133 and
// 134 and cannot be computed from it. F5, F11 and F12 still bring their entries while the browser
// acts on them, and so does F4 with Alt.
TEST(WebKeys, FunctionKeysGiveTheirCodesAndF5F11F12StayTheBrowsers) {
    expectCases({
        {"F1", "F1", none, true, 0, 59, true},
        {"F2", "F2", none, true, 0, 60, true},
        {"F3", "F3", none, true, 0, 61, true},
        {"F4", "F4", none, true, 0, 62, true},
        {"F5", "F5", none, true, 0, 63, false},
        {"F6", "F6", none, true, 0, 64, true},
        {"F7", "F7", none, true, 0, 65, true},
        {"F8", "F8", none, true, 0, 66, true},
        {"F9", "F9", none, true, 0, 67, true},
        {"F10", "F10", none, true, 0, 68, true},
        {"F11", "F11", none, true, 0, 133, false},
        {"F12", "F12", none, true, 0, 134, false},
        {"F4", "F4", alt, true, 0, 62, false},
    });
}

// Names such as "Shift" or "Dead" are longer than one character and must not be taken for text by
// their first letter. Control arrives with its own modifier set and must not become a control
// code. F13 lies past the last function key that has a code, and the final case checks that an
// empty key and code are accepted and simply give no entry. With no entry to bring, none of these
// keys is kept from the browser either.
TEST(WebKeys, ModifierLockAndOtherNamedKeysAloneHaveNoEntry) {
    // Each of them still sets the key-pressed flag: that is the page's part.
    expectCases({
        {"Shift", "ShiftLeft", none, false, 0, 0, false},
        {"Control", "ControlRight", ctrl, false, 0, 0, false},
        {"Alt", "AltLeft", alt, false, 0, 0, false},
        {"AltGraph", "AltRight", none, false, 0, 0, false},
        {"Meta", "MetaLeft", meta, false, 0, 0, false},
        {"CapsLock", "CapsLock", none, false, 0, 0, false},
        {"NumLock", "NumLock", none, false, 0, 0, false},
        {"ScrollLock", "ScrollLock", none, false, 0, 0, false},
        {"Pause", "Pause", none, false, 0, 0, false},
        {"PrintScreen", "PrintScreen", none, false, 0, 0, false},
        {"ContextMenu", "ContextMenu", none, false, 0, 0, false},
        {"Clear", "Numpad5", none, false, 0, 0, false},
        {"Dead", "BracketLeft", none, false, 0, 0, false},
        {"Unidentified", "", none, false, 0, 0, false},
        {"Process", "KeyA", none, false, 0, 0, false},
        {"F13", "F13", none, false, 0, 0, false},
        {"", "", none, false, 0, 0, false},
    });
}

}  // namespace
}  // namespace qm

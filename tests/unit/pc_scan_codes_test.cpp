// One key brings one entry whichever system reports it: the desktop's key
// rules (by the character FreeGLUT gives, or its special key code) and the
// browser's (by the keydown's `key` and `code`) read the one scan code table.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "present/glut_keys.h"
#include "present/pc_scan_codes.h"
#include "present/web_keys.h"

namespace qm {
namespace {

// A key as FreeGLUT reports it: its character, or its special key code.
struct DesktopKey {
    unsigned char character = 0;
    int special = 0;  // a glutKey* code; 0 for a key that gives a character
    bool alt = false;
};

struct SameKeyCase {
    const char* what;
    DesktopKey desktop;
    WebKeyEvent browser;
    KeyEntry entry;
};

KeyMeaning desktopMeaning(const DesktopKey& key) {
    return key.special != 0 ? specialKey(key.special, key.alt) : characterKey(key.character);
}

void expectDesktopEntry(const char* what, const DesktopKey& key, KeyEntry entry) {
    const KeyMeaning meaning = desktopMeaning(key);
    EXPECT_EQ(meaning.kind, KeyMeaning::Kind::Entry) << what << " on the desktop";
    EXPECT_EQ(meaning.entry, entry) << what << " on the desktop";
}

void expectBrowserEntry(const char* what, const WebKeyEvent& event, KeyEntry entry) {
    const WebKeyMeaning meaning = webKeyMeaning(event);
    EXPECT_TRUE(meaning.hasEntry) << what << " in the browser";
    EXPECT_EQ(meaning.entry, entry) << what << " in the browser";
}

TEST(PcScanCodes, TheSameKeyBringsTheSameEntryOnTheDesktopAndInTheBrowser) {
    const SameKeyCase cases[] = {
        {"w", {'w'}, {"w", "KeyW"}, {'w', 0x11}},
        {"Shift+W", {'W'}, {"W", "KeyW"}, {'W', 0x11}},
        {"a", {'a'}, {"a", "KeyA"}, {'a', 0x1E}},
        {"m", {'m'}, {"m", "KeyM"}, {'m', 0x32}},
        {"Ctrl+D", {4}, {"d", "KeyD", true}, {4, 0x20}},
        {"Ctrl+Shift+Z", {26}, {"Z", "KeyZ", true}, {26, 0x2C}},
        {"Alt+x", {'x'}, {"x", "KeyX", false, true}, {'x', 0x2D}},
        {"1", {'1'}, {"1", "Digit1"}, {'1', 0x02}},
        {"Shift+0", {')'}, {")", "Digit0"}, {')', 0x0B}},
        {"Shift+=", {'+'}, {"+", "Equal"}, {'+', 0x0D}},
        {"[", {'['}, {"[", "BracketLeft"}, {'[', 0x1A}},
        {"Shift+;", {':'}, {":", "Semicolon"}, {':', 0x27}},
        {"'", {'\''}, {"'", "Quote"}, {'\'', 0x28}},
        {"Shift+`", {'~'}, {"~", "Backquote"}, {'~', 0x29}},
        {"\\", {'\\'}, {"\\", "Backslash"}, {'\\', 0x2B}},
        {"Shift+/", {'?'}, {"?", "Slash"}, {'?', 0x35}},
        {"space", {' '}, {" ", "Space"}, {' ', 0x39}},
        {"keypad /", {'/'}, {"/", "NumpadDivide"}, {'/', 0x35}},
        {"Escape", {27}, {"Escape", "Escape"}, {27, 0x01}},
        {"Backspace", {8}, {"Backspace", "Backspace"}, {8, 0x0E}},
        {"Tab", {9}, {"Tab", "Tab"}, {9, 0x0F}},
        {"Enter", {13}, {"Enter", "Enter"}, {13, 0x1C}},
        {"keypad Enter", {13}, {"Enter", "NumpadEnter"}, {13, 0x1C}},
        {"Delete as X's character", {127}, {"Delete", "Delete"}, {0, 0x53}},
        {"Delete as a special key", {0, glutKeyDelete}, {"Delete", "Delete"}, {0, 0x53}},
        {"Up", {0, glutKeyUp}, {"ArrowUp", "ArrowUp"}, {0, 0x48}},
        {"keypad Up without Num Lock", {0, glutKeyUp}, {"ArrowUp", "Numpad8"}, {0, 0x48}},
        {"Down", {0, glutKeyDown}, {"ArrowDown", "ArrowDown"}, {0, 0x50}},
        {"Left", {0, glutKeyLeft}, {"ArrowLeft", "ArrowLeft"}, {0, 0x4B}},
        {"Alt+Right", {0, glutKeyRight, true}, {"ArrowRight", "ArrowRight", false, true}, {0, 0x4D}},
        {"Home", {0, glutKeyHome}, {"Home", "Home"}, {0, 0x47}},
        {"End", {0, glutKeyEnd}, {"End", "End"}, {0, 0x4F}},
        {"Page Up", {0, glutKeyPageUp}, {"PageUp", "PageUp"}, {0, 0x49}},
        {"Page Down", {0, glutKeyPageDown}, {"PageDown", "PageDown"}, {0, 0x51}},
        {"Insert", {0, glutKeyInsert}, {"Insert", "Insert"}, {0, 0x52}},
        {"F1", {0, glutKeyF1}, {"F1", "F1"}, {0, 0x3B}},
        {"F4", {0, glutKeyF4}, {"F4", "F4"}, {0, 0x3E}},
        {"F5", {0, glutKeyF1 + 4}, {"F5", "F5"}, {0, 0x3F}},
        {"F10", {0, glutKeyF1 + 9}, {"F10", "F10"}, {0, 0x44}},
        {"F11", {0, glutKeyF1 + 10}, {"F11", "F11"}, {0, 0x85}},
        {"F12", {0, glutKeyF12}, {"F12", "F12"}, {0, 0x86}},
    };
    for (const SameKeyCase& c : cases) {
        expectDesktopEntry(c.what, c.desktop, c.entry);
        expectBrowserEntry(c.what, c.browser, c.entry);
    }
}

// Where the two part, as docs/quirks.md says: the desktop knows a character
// key only by its character, so it names the US key that types it; the
// browser names the physical key. And Alt+F4 ends the desktop's game, where
// the browser takes it first.
TEST(PcScanCodes, TheDesktopNamesTheUsKeyOfACharacterTheBrowserThePhysicalKey) {
    const SameKeyCase cases[] = {
        {"keypad 8 with Num Lock", {'8'}, {"8", "Numpad8"}, {'8', 0x09}},
        {"keypad +", {'+'}, {"+", "NumpadAdd"}, {'+', 0x0D}},
        {"z of a German layout", {'z'}, {"z", "KeyY"}, {'z', 0x2C}},
        {"< beside the left Shift", {'<'}, {"<", "IntlBackslash"}, {'<', 0x33}},
    };
    const KeyEntry browserEntries[] = {{'8', 0x48}, {'+', 0x4E}, {'z', 0x15}, {'<', 0x56}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        expectDesktopEntry(cases[i].what, cases[i].desktop, cases[i].entry);
        expectBrowserEntry(cases[i].what, cases[i].browser, browserEntries[i]);
    }
    EXPECT_EQ(specialKey(glutKeyF4, true).kind, KeyMeaning::Kind::EndProgram);
    expectBrowserEntry("Alt+F4", {"F4", "F4", false, true}, {0, 0x3E});
}

// Every key of a US layout's main block, with Shift and without: the
// character FreeGLUT gives and the browser's keydown for its physical key
// bring the same entry, and no character is typed by two keys.
TEST(PcScanCodes, EveryCharacterOfTheTableBringsOneEntryOnBothSystems) {
    std::set<unsigned char> typed;
    int characterKeys = 0;
    for (const PcKey& key : pcKeys()) {
        if (key.kind == PcKey::Kind::Extended || key.plain == 0) continue;
        ++characterKeys;
        for (const unsigned char character : std::set<unsigned char>{key.plain, key.shifted}) {
            const std::string text(1, static_cast<char>(character));
            const std::string what = std::string(key.code) + " typing " + std::to_string(character);
            EXPECT_TRUE(typed.insert(character).second) << what << ": another key types it too";
            const WebKeyEvent event{key.kind == PcKey::Kind::Control ? key.code : std::string_view(text), key.code};
            const KeyEntry entry{character, key.scanCode};
            expectDesktopEntry(what.c_str(), {character}, entry);
            expectBrowserEntry(what.c_str(), event, entry);
        }
    }
    EXPECT_EQ(characterKeys, 52);  // 47 keys that type, space, Escape, Backspace, Tab and Enter
}

TEST(PcScanCodes, KeysAreFoundByTheBrowsersNameAndByTheirUsCharacters) {
    ASSERT_NE(pcKeyByCode("KeyA"), nullptr);
    EXPECT_EQ(pcKeyByCode("KeyA")->scanCode, 0x1E);
    EXPECT_EQ(pcKeyByCode("Numpad4")->scanCode, 0x4B);
    EXPECT_EQ(pcKeyByCode("ArrowLeft")->kind, PcKey::Kind::Extended);
    for (const std::string_view unknown : {"", "keya", "ShiftLeft", "F13", "NumpadEnter", "Fn"})
        EXPECT_EQ(pcKeyByCode(unknown), nullptr) << unknown;
    EXPECT_EQ(pcKeyTyping('A'), pcKeyByCode("KeyA"));
    EXPECT_EQ(pcKeyTyping(9), pcKeyByCode("Tab"));
    for (const int untyped : {0, 1, 127, 128, 0xE9, 0xFF})
        EXPECT_EQ(pcKeyTyping(static_cast<unsigned char>(untyped)), nullptr) << untyped;
}

}  // namespace
}  // namespace qm

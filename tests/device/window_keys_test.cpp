// What each key press of the window means to the game.

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "present/devices/glut_keys.h"

namespace qm {
namespace {

using Kind = KeyMeaning::Kind;

// Checks how characterKey and specialKey turn what GLUT reports for a key press into a KeyMeaning.
// The outcome is an entry of character and scan code, no entry at all, or the end of the program.
// Keys without a character carry 0 in its place, so the scan code alone tells them apart.
struct CharacterCase {
    unsigned char character;
    std::uint8_t scanCode;
};

TEST(WindowKeys, CharactersKeepShiftAndCapsAndCarryTheirKeysScanCode) {
    // Shift changes the character but not the scan code, as 'w' and 'W' show. Control codes 13, 8,
    // 9 and 27 name the Enter, Backspace, Tab and Escape keys, while 4 goes back to its letter's
    // key.
    const CharacterCase cases[] = {
        {'w', 17}, {'W', 17}, {'x', 45}, {'a', 30}, {'d', 32}, {'q', 16}, {'e', 18}, {'z', 44},  {'c', 46},
        {'1', 2},  {'!', 2},  {'0', 11}, {'=', 13}, {'[', 26}, {'"', 40}, {'`', 41}, {'\\', 43}, {',', 51},
        {'?', 53}, {' ', 57}, {13, 28},  {8, 14},   {9, 15},   {27, 1},   {4, 32},  // Ctrl+D keeps the D key
        {200, 0},  // a character of another layout: no PC key to name
    };
    for (const CharacterCase& c : cases) {
        const KeyMeaning meaning = characterKey(c.character);
        EXPECT_EQ(meaning.kind, Kind::Entry) << int(c.character);
        EXPECT_EQ(meaning.entry, (KeyEntry{c.character, c.scanCode})) << int(c.character);
    }
}

TEST(WindowKeys, DeleteIsAnExtendedKeyWhetherItComesAsCharacterOrSpecial) {
    // Character 127 must not come through as itself: both routes have to give the same entry, with
    // 0 as the character.
    EXPECT_EQ(characterKey(127).entry, (KeyEntry{0, 83}));
    EXPECT_EQ(specialKey(GLUT_KEY_DELETE, false).entry, (KeyEntry{0, 83}));
}

TEST(WindowKeys, NavigationKeysGiveNulAndTheirIbmCodes) {
    // F1 to F10 run on from 59, so F10 is 59 + 9 = 68, but F11 and F12 jump to 133 and 134.
    const std::pair<int, std::uint8_t> cases[] = {
        {GLUT_KEY_UP, 72},     {GLUT_KEY_DOWN, 80}, {GLUT_KEY_LEFT, 75},    {GLUT_KEY_RIGHT, 77},
        {GLUT_KEY_HOME, 71},   {GLUT_KEY_END, 79},  {GLUT_KEY_PAGE_UP, 73}, {GLUT_KEY_PAGE_DOWN, 81},
        {GLUT_KEY_INSERT, 82}, {GLUT_KEY_F1, 59},   {GLUT_KEY_F4, 62},      {GLUT_KEY_F10, 68},
        {GLUT_KEY_F11, 133},   {GLUT_KEY_F12, 134},
    };
    for (const auto& [key, code] : cases) {
        for (bool alt : {false, true}) {
            // Alt makes no difference to the other keys; this pair gives no entry and has its own
            // test below.
            if (key == GLUT_KEY_F4 && alt) continue;
            const KeyMeaning meaning = specialKey(key, alt);
            EXPECT_EQ(meaning.kind, Kind::Entry) << key;
            EXPECT_EQ(meaning.entry, (KeyEntry{0, code})) << key;
        }
    }
}

TEST(WindowKeys, ModifiersAloneAndUnnamedKeysOnlySetTheFlag) {
    // Tried with and without Alt, since an Alt key's own press may be reported with Alt already
    // held.
    for (int key : {GLUT_KEY_SHIFT_L, GLUT_KEY_SHIFT_R, GLUT_KEY_CTRL_L, GLUT_KEY_CTRL_R, GLUT_KEY_ALT_L,
                    GLUT_KEY_ALT_R, GLUT_KEY_NUM_LOCK, GLUT_KEY_BEGIN, GLUT_KEY_SUPER_L}) {
        EXPECT_EQ(specialKey(key, false).kind, Kind::NoEntry) << key;
        EXPECT_EQ(specialKey(key, true).kind, Kind::NoEntry) << key;
    }
}

TEST(WindowKeys, AltWithF4EndsTheProgram) {
    EXPECT_EQ(specialKey(GLUT_KEY_F4, true).kind, Kind::EndProgram);
    EXPECT_EQ(specialKey(GLUT_KEY_F4, false).kind, Kind::Entry);
}

}  // namespace
}  // namespace qm

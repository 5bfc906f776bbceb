// What each key press that FreeGLUT reports means to the game.

#include <gtest/gtest.h>

#include "present/glut_keys.h"

namespace qm {
namespace {

using Kind = KeyMeaning::Kind;

struct CharacterCase {
    unsigned char character;
    std::uint8_t scanCode;
};

TEST(GlutKeys, CharactersKeepShiftAndCapsAndCarryTheirKeysScanCode) {
    const CharacterCase cases[] = {
        {'w', 17}, {'W', 17}, {'x', 45}, {'a', 30}, {'d', 32}, {'q', 16}, {'e', 18}, {'z', 44},  {'c', 46},
        {'1', 2},  {'!', 2},  {'0', 11}, {'=', 13}, {'[', 26}, {'"', 40}, {'`', 41}, {'\\', 43}, {',', 51},
        {'?', 53}, {' ', 57}, {13, 28},  {8, 14},   {9, 15},   {27, 1},   {4, 32},  // Ctrl+D keeps the D key
        {'*', 9},  {'+', 13},  // the main block's, whether typed there or on the keypad
        {200, 0},              // a character of another layout: no PC key to name
        {0, 0},                // Ctrl+Space's NUL names no key either
    };
    for (const CharacterCase& c : cases) {
        const KeyMeaning meaning = characterKey(c.character);
        EXPECT_EQ(meaning.kind, Kind::Entry) << int(c.character);
        EXPECT_EQ(meaning.entry, (KeyEntry{c.character, c.scanCode})) << int(c.character);
    }
}

TEST(GlutKeys, DeleteIsAnExtendedKeyWhetherItComesAsCharacterOrSpecial) {
    EXPECT_EQ(characterKey(127).entry, (KeyEntry{0, 83}));
    EXPECT_EQ(specialKey(glutKeyDelete, false).entry, (KeyEntry{0, 83}));
}

TEST(GlutKeys, NavigationKeysGiveNulAndTheirIbmCodes) {
    const std::pair<int, std::uint8_t> cases[] = {
        {glutKeyUp, 72},  {glutKeyDown, 80},   {glutKeyLeft, 75},     {glutKeyRight, 77},  {glutKeyHome, 71},
        {glutKeyEnd, 79}, {glutKeyPageUp, 73}, {glutKeyPageDown, 81}, {glutKeyInsert, 82}, {glutKeyF1, 59},
        {glutKeyF4, 62},  {glutKeyF1 + 9, 68}, {glutKeyF1 + 10, 133}, {glutKeyF12, 134},
    };
    for (const auto& [key, code] : cases) {
        for (bool alt : {false, true}) {
            if (key == glutKeyF4 && alt) continue;
            const KeyMeaning meaning = specialKey(key, alt);
            EXPECT_EQ(meaning.kind, Kind::Entry) << key;
            EXPECT_EQ(meaning.entry, (KeyEntry{0, code})) << key;
        }
    }
}

// FreeGLUT's Num Lock, Begin, Shift, Ctrl, Alt and Super (GLUT_KEY_NUM_LOCK
// to GLUT_KEY_SUPER_R), F13 past its function keys, and codes it never gives.
TEST(GlutKeys, ModifiersAloneAndUnnamedKeysOnlySetTheFlag) {
    for (int key : {0x6D, 0x6E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x0D, 0, -1, 0x6F + 0x100}) {
        EXPECT_EQ(specialKey(key, false).kind, Kind::NoEntry) << key;
        EXPECT_EQ(specialKey(key, true).kind, Kind::NoEntry) << key;
    }
}

TEST(GlutKeys, AltWithF4EndsTheProgram) {
    EXPECT_EQ(specialKey(glutKeyF4, true).kind, Kind::EndProgram);
    EXPECT_EQ(specialKey(glutKeyF4, false).kind, Kind::Entry);
}

}  // namespace
}  // namespace qm

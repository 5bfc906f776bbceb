#pragma once
// What a key that FreeGLUT reports means to the game, decided apart from the
// window so that it is tested on any system. Every press also sets the
// key-pressed flag; that is the window's part, whatever the key.

#include "present/key_ring.h"

namespace qm {

// FreeGLUT's codes of the special keys with an entry (GLUT_KEY_* of
// GL/freeglut_std.h and GL/freeglut_ext.h), named here so that these rules
// build without FreeGLUT; present/devices/desktop/glut_keys.cpp checks them against
// FreeGLUT's headers.
inline constexpr int glutKeyF1 = 0x01;  // F2 to F12 follow: 0x02 to 0x0C
inline constexpr int glutKeyF4 = 0x04;
inline constexpr int glutKeyF12 = 0x0C;
inline constexpr int glutKeyLeft = 0x64;
inline constexpr int glutKeyUp = 0x65;
inline constexpr int glutKeyRight = 0x66;
inline constexpr int glutKeyDown = 0x67;
inline constexpr int glutKeyPageUp = 0x68;
inline constexpr int glutKeyPageDown = 0x69;
inline constexpr int glutKeyHome = 0x6A;
inline constexpr int glutKeyEnd = 0x6B;
inline constexpr int glutKeyInsert = 0x6C;
inline constexpr int glutKeyDelete = 0x6F;

// An entry for the key buffer, nothing for the buffer, or the end of the program.
struct KeyMeaning {
    enum class Kind { Entry, NoEntry, EndProgram } kind = Kind::NoEntry;
    KeyEntry entry{};
};

// A key that produced a character: the character with the scan code of the
// key that types it on a US layout (present/pc_scan_codes.h), a control
// code of Ctrl with a letter (1 to 26) with its letter's; 0 for a character
// no such key types. Delete, which X gives as the character 127, as the
// extended key it is on the PC.
KeyMeaning characterKey(unsigned char character);
// A key without a character (a GLUT_KEY_* code): NUL + IBM extended code,
// nothing for a modifier alone, or Alt+F4's end.
KeyMeaning specialKey(int glutKey, bool altHeld);

}  // namespace qm

#pragma once
// What a key that FreeGLUT reports means to the game, decided apart from the
// window so that it can be tested without one. Every press also sets the
// key-pressed flag; that is the window's part, whatever the key.

#include "present/key_ring.h"

namespace qm {

// An entry for the key buffer, nothing for the buffer, or the end of the program.
struct KeyMeaning {
    enum class Kind { Entry, NoEntry, EndProgram } kind = Kind::NoEntry;
    KeyEntry entry{};
};

// A key that produced a character: the character with a PC scan code; Delete as NUL + 83.
KeyMeaning characterKey(unsigned char character);
// A key without a character (a GLUT_KEY_* code): NUL + IBM extended code,
// nothing for a modifier alone, or Alt+F4's end.
KeyMeaning specialKey(int glutKey, bool altHeld);

}  // namespace qm

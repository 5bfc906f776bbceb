#pragma once
// What a key press in the browser means to the game, decided from the page's
// keydown event apart from the page, so that it is tested on any system. Every
// keydown also sets the key-pressed flag, whatever the key; that is the page's
// part (present/devices/canvas_window_web.cpp).

#include <string_view>

#include "present/key_ring.h"

namespace qm {

// The parts of a keydown event that decide its meaning.
struct WebKeyEvent {
    // The event's `key` in UTF-8: the character the key gives with the
    // current Shift and Caps Lock ("w", "W", "?"), or the key's name
    // ("ArrowUp", "Enter", "Shift", "Dead").
    std::string_view key;
    // The event's `code`: the physical key on a US layout ("KeyW", "Numpad8").
    std::string_view code;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

struct WebKeyMeaning {
    // False for a key the game has no entry for: a modifier, lock or other
    // named key alone, a dead key, a character past Latin-1.
    bool hasEntry = false;
    KeyEntry entry{};
    // True when the page keeps the key's own action from the browser
    // (scrolling, focus moves, find, help): every key with an entry pressed
    // without Ctrl, Alt or the system key, but Escape, F5 (reload), F11 (full
    // screen) and F12 (the developer tools), which stay the player's way out.
    bool keepFromBrowser = false;
};

// A key that gives one character (its `key` is that one character): the
// character, or with Ctrl a letter's control code (1 to 26), with the PC scan
// code of its physical key (0 for a key a PC keyboard lacks). Enter 13,
// Backspace 8, Tab 9 and Escape 27 with scan codes 28, 14, 15 and 1. Extended
// keys: NUL with the IBM PC code (arrows 72, 80, 75, 77; Home 71, End 79,
// Page Up 73, Page Down 81, Insert 82, Delete 83; F1 to F10 59 to 68, F11 133,
// F12 134). Nothing else has an entry.
WebKeyMeaning webKeyMeaning(const WebKeyEvent& event);

}  // namespace qm

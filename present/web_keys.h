#pragma once
// What a key press in the browser means to the game, decided from the page's
// keydown event apart from the page, so that it is tested on any system. Every
// keydown also sets the key-pressed flag, whatever the key; that is the page's
// part (present/devices/web/canvas_window_web.cpp).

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
// character, or with Ctrl a letter's control code (1 to 26), with the scan
// code of its physical key (0 for a key a PC keyboard lacks). A key named by
// its `key`: Escape, Backspace, Tab and Enter give their control character
// with their scan code, the arrows, Home, End, Page Up, Page Down, Insert,
// Delete and F1 to F12 NUL with their IBM PC extended code; the codes are those
// of present/pc_scan_codes.h, which the desktop's keys read too. Nothing else
// has an entry.
WebKeyMeaning webKeyMeaning(const WebKeyEvent& event);

}  // namespace qm

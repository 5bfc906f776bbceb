#include "present/key_event_rules.h"

namespace qm {

bool windowsKeyIsPress(const WindowsKeyEvent& event) {
    // A repeat counts like the first press: the flag follows the system's own
    // repeat delay and rate, modifiers and lock keys included.
    switch (event.message) {
    case WindowsKeyMessage::KeyDown:
    case WindowsKeyMessage::SysKeyDown: return event.virtualKey != windowsPrintScreenKey;
    case WindowsKeyMessage::KeyUp:
    case WindowsKeyMessage::SysKeyUp: return event.virtualKey == windowsPrintScreenKey;
    case WindowsKeyMessage::Other: return false;
    }
    return false;
}

unsigned xStateForFreeglut(unsigned keycode, unsigned state, unsigned tabKeycode) {
    if (tabKeycode == 0 || keycode != tabKeycode) return state;
    return state & ~xShiftMask;
}

}  // namespace qm

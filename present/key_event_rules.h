#pragma once
// Each system's rules for the window's raw key events, before FreeGLUT sees
// them: which events are key presses (every press, and every automatic repeat
// the system itself makes, sets the key-pressed flag), and what FreeGLUT is
// given so that a key brings the same entry on every system. Written with
// types of their own, so that every system's rules build and are tested on
// any system; each system's hook (present/devices/key_event_hook_*.cpp) maps
// its own events onto them.

namespace qm {

// --- Windows ---

// The window messages that carry keys; every other message is Other.
enum class WindowsKeyMessage { KeyDown, SysKeyDown, KeyUp, SysKeyUp, Other };

// Windows' virtual-key code of Print Screen (VK_SNAPSHOT).
inline constexpr unsigned windowsPrintScreenKey = 0x2C;

// A key message as the window receives it: `repeat` is set on an automatic
// repeat of a held key (the previous-state bit of the message).
struct WindowsKeyEvent {
    WindowsKeyMessage message = WindowsKeyMessage::Other;
    unsigned virtualKey = 0;
    bool repeat = false;
};

// True when the message is a key press: every key-down, system key-down
// (with Alt, or F10) and automatic repeat of either, whatever the key, as
// Windows repeats them; and Print Screen's key-up, the only message that key
// brings a window, while a key-down of Print Screen is not counted, so that a
// press counts once whichever of the two arrives.
bool windowsKeyIsPress(const WindowsKeyEvent& event);

// --- X ---

// The modifier state bit of Shift in an X key event (ShiftMask).
inline constexpr unsigned xShiftMask = 1u << 0;

// The modifier state FreeGLUT is to see with a key press of `keycode` in
// `state`. Shift with Tab makes ISO_Left_Tab, which Xlib turns into no
// character and FreeGLUT into no callback, where Windows gives the character 9:
// Shift is taken off Tab's key (`tabKeycode`; 0 when the keyboard has none),
// so that Shift+Tab brings Tab's entry as on Windows. Every other key keeps its state.
unsigned xStateForFreeglut(unsigned keycode, unsigned state, unsigned tabKeycode);

}  // namespace qm

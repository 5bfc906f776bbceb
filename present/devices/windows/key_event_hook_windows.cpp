// The key event hook on Windows: a wrapper around FreeGLUT's window procedure.
// Counts every key-down and system key-down, Windows' automatic repeats of
// every key among them, modifiers and lock keys included, and Print Screen's
// key-up; keeps the window out of its menu's keyboard mode. Lacks: a key the
// system takes for itself (Win+L, Ctrl+Alt+Del, Alt+Tab) never reaches the
// window and is not counted.

#include "present/devices/desktop/key_event_hook.h"

#include <windows.h>

#include "present/devices/process_guard.h"
#include "present/key_event_rules.h"

namespace qm {

namespace {

WindowsKeyMessage keyMessageOf(UINT message) {
    switch (message) {
    case WM_KEYDOWN: return WindowsKeyMessage::KeyDown;
    case WM_SYSKEYDOWN: return WindowsKeyMessage::SysKeyDown;
    case WM_KEYUP: return WindowsKeyMessage::KeyUp;
    case WM_SYSKEYUP: return WindowsKeyMessage::SysKeyUp;
    default: return WindowsKeyMessage::Other;
    }
}

bool isPress(UINT message, WPARAM key, LPARAM flags) {
    const bool repeat = (HIWORD(flags) & KF_REPEAT) != 0;
    return windowsKeyIsPress({keyMessageOf(message), static_cast<unsigned>(key), repeat});
}

}  // namespace

// FreeGLUT's Windows side calls back only for the keys it has a meaning for:
// Caps Lock, Num Lock, Scroll Lock, Pause, Print Screen, the menu key and the
// keypad's 5 without Num Lock pass unseen. Its window procedure is wrapped, so
// that every key message the window receives is seen first, in the order of
// the window's messages, before FreeGLUT turns it into callbacks; the
// character a key produces comes later, as its own message (WM_CHAR), so it
// is never counted twice.
struct KeyEventHook::System {
    HWND window;
    std::function<void()> keyPressed;

    // The window procedure carries no pointer of ours; one window per process.
    static System* watching;
    static WNDPROC glutProcedure;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (watching != nullptr && isPress(message, wParam, lParam)) watching->keyPressed();
        // Alt or F10 let go alone would put the window into its menu's
        // keyboard mode: the next key would go to a menu that is not there,
        // and this thread would sit in the system's menu loop meanwhile.
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) return 0;
        return CallWindowProcA(glutProcedure, window, message, wParam, lParam);
    }
};

KeyEventHook::System* KeyEventHook::System::watching = nullptr;
WNDPROC KeyEventHook::System::glutProcedure = nullptr;

KeyEventHook::KeyEventHook(std::function<void()> keyPressed)
    : system_(std::make_unique<System>(System{WindowFromDC(wglGetCurrentDC()), std::move(keyPressed)})) {
    if (system_->window == nullptr) endOnWindowFailure("the window could not be found");
    System::watching = system_.get();
    // FreeGLUT registers its window class with the ANSI functions; the wrapper stays ANSI too,
    // so that the system passes the messages through unconverted.
    System::glutProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(system_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&System::procedure)));
}

KeyEventHook::~KeyEventHook() {
    if (IsWindow(system_->window)) {
        SetWindowLongPtrA(system_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(System::glutProcedure));
    }
    System::watching = nullptr;
}

}  // namespace qm

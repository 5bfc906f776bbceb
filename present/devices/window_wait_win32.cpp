#include "present/devices/window_wait.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace qm {

namespace {

// Milliseconds for the system's wait, rounded up so that a wait never ends
// before its limit; INFINITE without one.
DWORD waitMs(std::optional<std::chrono::nanoseconds> limit) {
    if (!limit) return INFINITE;
    if (limit->count() <= 0) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*limit).count();
    return ms < static_cast<long long>(INFINITE) ? static_cast<DWORD>(ms) : INFINITE - 1;
}

// Windows repeats every held key, X none of the modifier and lock keys: a held
// modifier or lock key counts once, as on Linux, so that holding Shift does
// not end a wait that began while it was down.
bool repeatsOnX(WPARAM key) {
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return false;
    default: return true;
    }
}

bool countsAsPress(UINT message, WPARAM key, LPARAM flags) {
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return false;
    const bool repeat = (HIWORD(flags) & KF_REPEAT) != 0;
    return !repeat || repeatsOnX(key);
}

[[noreturn]] void endOnSystemError(const char* what) {
    const std::string line = std::string(what) + ": error " + std::to_string(GetLastError());
    endOnWindowFailure(line.c_str());
}

}  // namespace

[[noreturn]] void endOnWindowFailure(const char* what) {
    // A GUI program usually has no standard error; when it has one (started
    // from a console with its output redirected) the line goes there.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        const std::string line = std::string("quellmarch: ") + what + "\n";
        DWORD written = 0;
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    // Not exit() or ExitProcess: both run the DLLs' detach code (OpenAL
    // Soft's teardown) while the game's thread may still be inside it.
    TerminateProcess(GetCurrentProcess(), windowFailedStatus);
    for (;;) Sleep(INFINITE);  // TerminateProcess of the own process does not return
}

// Windows has no connection to the display that could be lost, and no signal
// for a write to it: nothing to prepare.
void prepareWindowSystem() {}

// FreeGLUT's Windows side calls back only for the keys it has a meaning for:
// Caps Lock, Num Lock, Scroll Lock, Pause, the menu key and the keypad's 5
// without Num Lock pass unseen. Its window procedure is wrapped, so that every
// key-down message the window receives, each automatic repeat of a key that
// repeats on X among them, is seen first, in the order of the window's messages, before FreeGLUT turns it
// into callbacks; the character a key produces comes later, as its own
// message (WM_CHAR), so it is never counted twice.
struct WindowWait::System {
    HWND window;
    HANDLE wakeEvent;
    std::function<void()> keyPressed;

    // The window procedure carries no pointer of ours; one window per process.
    static System* watching;
    static WNDPROC glutProcedure;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (countsAsPress(message, wParam, lParam) && watching != nullptr) watching->keyPressed();
        // Alt or F10 let go alone would put the window into its menu's
        // keyboard mode: the next key would go to a menu that is not there,
        // and this thread would sit in the system's menu loop meanwhile.
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) return 0;
        return CallWindowProcA(glutProcedure, window, message, wParam, lParam);
    }
};

WindowWait::System* WindowWait::System::watching = nullptr;
WNDPROC WindowWait::System::glutProcedure = nullptr;

WindowWait::WindowWait(std::function<void()> keyPressed)
    : system_(std::make_unique<System>(System{WindowFromDC(wglGetCurrentDC()), nullptr, std::move(keyPressed)})) {
    // Auto-reset: the wait that returns for it takes the wake.
    system_->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (system_->wakeEvent == nullptr) endOnSystemError("the window's wake-up could not be made");
    if (system_->window == nullptr) endOnWindowFailure("the window could not be found");
    System::watching = system_.get();
    // FreeGLUT registers its window class with the ANSI functions; the wrapper stays ANSI too,
    // so that the system passes the messages through unconverted.
    System::glutProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(system_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&System::procedure)));
}

WindowWait::~WindowWait() {
    if (IsWindow(system_->window)) {
        SetWindowLongPtrA(system_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(System::glutProcedure));
    }
    System::watching = nullptr;
    CloseHandle(system_->wakeEvent);
}

void WindowWait::wake() { SetEvent(system_->wakeEvent); }

void WindowWait::wait(std::optional<std::chrono::nanoseconds> limit) {
    // MWMO_INPUTAVAILABLE: messages already in the queue count too, not only
    // those that arrived since the queue was last looked at.
    const DWORD result =
        MsgWaitForMultipleObjectsEx(1, &system_->wakeEvent, waitMs(limit), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_FAILED) endOnSystemError("waiting for the window's messages failed");
}

}  // namespace qm

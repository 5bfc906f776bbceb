// The window's wait on Windows: MsgWaitForMultipleObjectsEx on the thread's
// message queue and an event that other threads set to wake it. Lacks a wait
// finer than a millisecond: the limit is rounded up to whole milliseconds.

#include "present/devices/desktop/window_wait.h"

#include <windows.h>

#include <string>

#include "present/devices/process_guard.h"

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

[[noreturn]] void endOnSystemError(const char* what) {
    const std::string line = std::string(what) + ": error " + std::to_string(GetLastError());
    endOnWindowFailure(line.c_str());
}

}  // namespace

struct WindowWait::System {
    HANDLE wakeEvent;
};

WindowWait::WindowWait() : system_(std::make_unique<System>(System{nullptr})) {
    // Auto-reset: the wait that returns for it takes the wake.
    system_->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (system_->wakeEvent == nullptr) endOnSystemError("the window's wake-up could not be made");
}

WindowWait::~WindowWait() { CloseHandle(system_->wakeEvent); }

void WindowWait::wake() { SetEvent(system_->wakeEvent); }

void WindowWait::wait(std::optional<std::chrono::nanoseconds> limit) {
    // MWMO_INPUTAVAILABLE: messages already in the queue count too, not only
    // those that arrived since the queue was last looked at.
    const DWORD result =
        MsgWaitForMultipleObjectsEx(1, &system_->wakeEvent, waitMs(limit), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_FAILED) endOnSystemError("waiting for the window's messages failed");
}

}  // namespace qm

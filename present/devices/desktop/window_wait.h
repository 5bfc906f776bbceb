#pragma once
// The window's thread's one wait for the windowing system beneath FreeGLUT,
// which any thread can cut short. One implementation per system, chosen by
// the build (window_wait_linux.cpp, window_wait_windows.cpp); this header names no
// system type, so the window's own code stays the same everywhere.

#include <chrono>
#include <memory>
#include <optional>

namespace qm {

class WindowWait {
public:
    // The window's thread, with the window's GL context current, once the
    // window exists. Ends the program through endOnWindowFailure
    // (process_guard.h) when the wake-up cannot be set up.
    WindowWait();
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;

    // Any thread: makes the window's thread's wait return, now or at its next one.
    void wake();

    // The window's thread: returns when FreeGLUT has events to handle, a wake
    // came, or `limit` has passed (no limit: only the first two); takes the
    // wake. It may also return early for no reason: callers look again.
    // Ends the program through endOnWindowFailure when the system cannot wait.
    void wait(std::optional<std::chrono::nanoseconds> limit);

private:
    struct System;
    std::unique_ptr<System> system_;
};

}  // namespace qm

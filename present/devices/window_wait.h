#pragma once
// What the window's thread needs from the windowing system beneath FreeGLUT:
// one wait that any thread can cut short, a sight of every key press, and a
// defined end when the system fails under the game. One implementation per
// system, chosen by the build (window_wait_x11.cpp); this header names no
// system type, so the window's own code stays the same everywhere.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

// Exit status when the window side cannot go on: the display's connection
// lost, or the window's wait failing. 1, as Xlib's own handler has it.
inline constexpr int windowFailedStatus = 1;

// Any thread: writes "quellmarch: <what>" as one line on standard error and
// ends the process with windowFailedStatus at once. No destructor runs and no
// thread is joined: the other threads may be inside the sound library, and
// closing the process's descriptors stops its sound.
[[noreturn]] void endOnWindowFailure(const char* what);

// Before FreeGLUT starts: a lost connection to the display ends the program
// through endOnWindowFailure rather than the system library's own exit(),
// and writes to a display that has gone away fail instead of raising a signal.
void prepareWindowSystem();

class WindowWait {
public:
    // The window's thread, with the window's GL context current, once the
    // window exists. `keyPressed` is called on the window's thread for every
    // key press and automatic repeat on the window, whatever the key, in the
    // order of the window's events and before FreeGLUT hands that press to its
    // callbacks, once per press. Ends the program through endOnWindowFailure
    // when the wake-up cannot be set up.
    explicit WindowWait(std::function<void()> keyPressed);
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

#pragma once
// The window thread's one wait: for X events on FreeGLUT's connection, for a
// wake-up from another thread, or for a time limit, whichever comes first.
// Xlib stays inside the source file: its names and macros (Display, Bool, None)
// collide with ours.

#include <chrono>

namespace qm {

class WindowWait {
public:
    // The window's thread, with the window's GL context current: takes
    // FreeGLUT's X connection and the window from it, and opens a second
    // connection of its own that sees Caps Lock pressed on the window, which
    // FreeGLUT passes over. Without that connection Caps Lock goes unseen.
    WindowWait();
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;

    // Any thread: makes the window thread's wait return, now or at its next one.
    void wake();

    // The window's thread: returns when FreeGLUT has X events to handle, a wake
    // came, or `limit` has passed; a negative limit means none. Takes the wake.
    void wait(std::chrono::nanoseconds limit);

    // The window's thread: how many Caps Lock presses reached the window since
    // the last call.
    int takeCapsLockPresses();

private:
    void readOwnEvents();

    void* glutDisplay_;  // FreeGLUT's connection, ::Display*
    void* ownDisplay_;   // ours, ::Display*; null when it could not be opened
    int wakeFd_;
    int capsLockPresses_ = 0;
};

}  // namespace qm

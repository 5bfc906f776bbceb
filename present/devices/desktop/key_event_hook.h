#pragma once
// The point every key event of the window passes before FreeGLUT handles it:
// each press counted there, whatever the key, and the event made to bring the
// same entry as on the other systems. The rules are system-independent
// (present/key_event_rules.h); one hook per system, chosen by the build
// (key_event_hook_linux.cpp, key_event_hook_windows.cpp).

#include <functional>
#include <memory>

namespace qm {

class KeyEventHook {
public:
    // The window's thread, with the window's GL context current, once the
    // window exists, until it is destroyed. `keyPressed` is called on the
    // window's thread for every key press on the window and every automatic
    // repeat the system makes of it, whatever the key, in the order of the
    // window's events and before FreeGLUT hands that press to its callbacks,
    // once per press. One hook per process. Ends the program through
    // endOnWindowFailure (process_guard.h) when the window cannot be found.
    explicit KeyEventHook(std::function<void()> keyPressed);
    // Gives the events back to FreeGLUT alone.
    ~KeyEventHook();
    KeyEventHook(const KeyEventHook&) = delete;
    KeyEventHook& operator=(const KeyEventHook&) = delete;

private:
    struct System;
    std::unique_ptr<System> system_;
};

}  // namespace qm

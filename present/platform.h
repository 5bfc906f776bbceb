#pragma once
// What a platform gives a run of the game, and the one run every platform's
// program makes of it: the start-up, the game and an orderly end.

#include <functional>
#include <memory>

#include "present/clock_reference.h"
#include "present/devices.h"
#include "present/key_ring.h"

namespace qm {

// Where a window sends what the player does, called on the window's thread.
struct KeyHandlers {
    // Every key press and automatic repeat, whatever the key, before its entry if it has one.
    std::function<void()> keyPressed;
    // The entry of a key the game has a meaning for.
    std::function<void(KeyEntry)> keyEntry;
    // The window was closed (its close button, Alt+F4): the game ends at once.
    std::function<void()> endRequested;
};

// One system's devices, each made when the run asks for it and living as long as the platform.
class Platform {
public:
    virtual ~Platform() = default;

    // The machine's clock and sleeps, for the start-up and the background thread.
    virtual Host& machine() = 0;
    // The wall clock the clock reference is taken from.
    virtual WallClock& wallClock() = 0;
    // The host the game's thread polls and sleeps on: the machine's own, or
    // one that gives each poll a desktop's cost.
    virtual Host& gameHost() = 0;
    // Opens the audio output; null, with the exit status 111 (no device) or
    // 222 (no audio context) in `failureStatus`, when it cannot.
    virtual std::unique_ptr<SoundCues> openSound(int& failureStatus) = 0;
    // Opens the window, once the sound has opened; it lives as long as the platform.
    virtual PageView& openWindow() = 0;
    // Runs `play` to its end while the window delivers what the player does to
    // `handlers`; returns once `play` has returned and no handler runs or will.
    // Where the window has a thread of its own (the desktop's main thread),
    // `play` runs on another, and a closed window calls endRequested, which
    // makes `play` return.
    virtual void deliverWhile(const KeyHandlers& handlers, const std::function<void()>& play) = 0;
};

// A whole run of the game on a platform, in the order every platform keeps:
// the clock reference, the audio output (ending with 111 or 222 before any
// window opens), the window, the background thread, the game, then the end
// of the background thread and of every sound. Returns the program's exit
// status: 0 after the game or a closed window.
int playOn(Platform& platform);

}  // namespace qm

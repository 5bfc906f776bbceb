#pragma once
// What the presentation layer needs from the machine. The real program hands it
// the system's clock, the window and OpenAL; tests hand it scripted stand-ins.

#include <cstdint>
#include <string_view>

#include "game/sound_handle.h"
#include "present/page.h"

namespace qm {

// The machine's clock, sleeps and yields.
class Host {
public:
    virtual ~Host() = default;
    // Milliseconds since the process started, wrapping at 2^32.
    virtual std::uint32_t elapsedMs() = 0;
    // Blocks the calling thread for about that long.
    virtual void sleepMs(std::uint32_t ms) = 0;
    // Gives the rest of the time slice to any other ready thread.
    virtual void yieldProcessor() = 0;
};

// The window's side of showing the page.
class PageView {
public:
    virtual ~PageView() = default;
    // Takes a copy of the page for the window and returns; never waits for the display.
    virtual void show(const Page& page) = 0;
    // Asks for borderless full screen and returns at once; the window sends the
    // request to the windowing system before its next redraw, and shows the
    // page over the whole screen once the window has grown.
    virtual void requestFullScreen() = 0;
};

// The sound device: decoded cues, playing and stopping.
class SoundCues {
public:
    virtual ~SoundCues() = default;
    // Decodes a file into a new stopped sound; 0 when it cannot be used.
    virtual SoundHandle openSound(std::string_view name) = 0;
    // Opens and plays a file once; it is released after it finishes.
    virtual void playSoundFile(std::string_view name) = 0;
    // Starts from the first sample, repeating; restarts a playing sound. Ignores 0.
    virtual void loopSound(SoundHandle sound) = 0;
    // Stops a playing sound. Ignores 0.
    virtual void stopSound(SoundHandle sound) = 0;
    // Background thread: marks finished one-shot cues for release by the next operation.
    virtual void refreshFinished() = 0;
    // Stops every sound; called once as the program ends.
    virtual void stopAll() = 0;
};

}  // namespace qm

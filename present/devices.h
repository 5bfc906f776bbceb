#pragma once
// What the presentation layer needs from the machine. The real program hands it
// the system's clock, the window and OpenAL; tests hand it scripted stand-ins.

#include <cstdint>
#include <string_view>

#include "game/sound_handle.h"
#include "present/page.h"

namespace qm {

class Host {
public:
    virtual ~Host() = default;
    virtual std::uint32_t elapsedMs() = 0;
    // Milliseconds since the process started, wrapping at 2^32.
    virtual void sleepMs(std::uint32_t ms) = 0;
    // Blocks the calling thread for about that long.
    virtual void yieldProcessor() = 0;
    // Gives the rest of the time slice to any other ready thread.
};

class Display {
public:
    virtual ~Display() = default;
    virtual void show(const Page& page) = 0;
    // Takes a copy of the page for the window and returns; never waits for the display.
    virtual void requestFullScreen() = 0;
    // Asks for borderless full screen at the next redraw; returns at once.
};

class SoundCues {
public:
    virtual ~SoundCues() = default;
    virtual SoundHandle openSound(std::string_view name) = 0;
    // Decodes a file into a new stopped sound; 0 when it cannot be used.
    virtual void playSoundFile(std::string_view name) = 0;
    // Opens and plays a file once; it is released after it finishes.
    virtual void loopSound(SoundHandle sound) = 0;
    // Starts from the first sample, repeating; restarts a playing sound. Ignores 0.
    virtual void stopSound(SoundHandle sound) = 0;
    // Stops a playing sound. Ignores 0.
    virtual void refreshFinished() = 0;
    // Background thread: marks finished one-shot cues for release by the next operation.
    virtual void stopAll() = 0;
    // Stops every sound; called once as the program ends.
};

}  // namespace qm

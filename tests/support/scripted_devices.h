#pragma once
// Scripted stand-ins for the machine, so that a test runs the real presentation
// layer, and the whole game on it, with a virtual clock and scripted keys.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "present/devices.h"
#include "present/presentation.h"

namespace qm::test {

// Tells when a running count reaches each multiple of a period, by counting
// rather than dividing: the whole-game tests ask on every one of a billion
// polls, where a 64-bit division cost them a fifth to a third of their time.
class MultipleCounter {
public:
    // Whether count, one more than at the last call, is a multiple of period;
    // a period of 0 is never reached. The period may change between calls.
    bool reached(std::uint64_t count, std::uint32_t period);

private:
    std::uint32_t period_ = 0;
    std::uint64_t next_ = 0;
};

// A clock that moves only when slept on; the background thread's passes run
// on the sleeping thread each time 16 virtual ms have gone by.
class ScriptedHost : public Host {
public:
    std::uint32_t now = 0;
    std::uint64_t yields = 0;
    std::uint64_t sleeps = 0;
    std::uint64_t sleptMs = 0;
    std::uint32_t yieldsPerMs = 0;                          // 0 keeps the clock still while the game polls
    Presentation* presentation = nullptr;                   // receives the background passes
    std::function<void(std::uint64_t yieldCount)> onYield;  // e.g. keys typed at a given poll
    std::uint32_t onYieldEvery = 1;                         // onYield runs at each multiple of this count
    std::function<void(std::uint32_t now)> onSleep;         // e.g. keys typed at a given time

    std::uint32_t elapsedMs() override { return now; }
    void sleepMs(std::uint32_t ms) override;
    void yieldProcessor() override;

    // Moves the clock on, running the background passes that fall due.
    void advance(std::uint32_t ms);

private:
    std::uint32_t nextPassAt_ = 16;
    MultipleCounter clockTicks_;
    MultipleCounter yieldHooks_;
};

// Keeps the last page shown and counts the showings.
class RecordingPageView : public PageView {
public:
    Page shown{};
    int showings = 0;
    bool fullScreenRequested = false;
    void show(const Page& page) override {
        shown = page;
        ++showings;
    }
    void requestFullScreen() override { fullScreenRequested = true; }
};

// Records the sound calls; every file opens except those named in `missing`.
class RecordingSound : public SoundCues {
public:
    std::vector<std::string> calls;  // "open sun.ogg -> 1", "play wh.ogg", "loop 1", "stop 1"
    std::vector<std::string> missing;
    SoundHandle nextHandle = 1;

    SoundHandle openSound(std::string_view name) override;
    void playSoundFile(std::string_view name) override { calls.push_back("play " + std::string(name)); }
    void loopSound(SoundHandle sound) override;
    void stopSound(SoundHandle sound) override;
    void refreshFinished() override {}
    void stopAll() override { calls.push_back("stopAll"); }
};

// A press of a key that brings an entry, as the window's thread reports it:
// the flag first, then the entry.
void pressKey(Presentation& layer, KeyEntry entry);

// The real presentation layer on scripted devices.
struct ScriptedRig {
    ScriptedHost host;
    RecordingPageView display;
    RecordingSound sound;
    Presentation layer;

    explicit ScriptedRig(ClockReference clock = {});
    // Queues each character as a key press, as the window's thread would.
    void type(std::string_view characters);
    // Queues an extended key (NUL plus its code).
    void typeExtended(std::uint8_t code);
};

// The page's text row as characters, each cell matched against the font
// (white on black, or inverted); '?' for a cell that is no glyph.
std::string textRow(const Page& page, int row);

}  // namespace qm::test

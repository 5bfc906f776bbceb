#pragma once
// The real presentation layer on the machine's clock, with a display that hands
// the page over as the window does and a sound that stays silent.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "game/flow.h"
#include "game/state.h"
#include "present/devices/system_host.h"
#include "present/page_convert.h"
#include "present/presentation.h"

namespace qm::bench {

// The window's hand-over: a lock, one copy of the page and a flag for the display side.
class CopyingDisplay final : public Display {
public:
    void show(const Page& page) override;
    // Copies the page under the lock and raises the flag, as the window's show() does.
    void requestFullScreen() override {}

    bool takeShown(Page& into);
    // The display side: false when nothing was shown since the last take; else copies the page.

private:
    std::mutex lock_;
    Page handedOver_{};
    std::atomic<bool> waiting_{false};
};

// The window's timer pass without GL: take the page, convert it if it changed, upload it.
class DisplaySide {
public:
    using Upload = void (*)(const std::uint32_t* texels);

    explicit DisplaySide(CopyingDisplay& display, Upload upload = nullptr);
    void pass();
    // One timer pass; the upload hook, if any, receives each converted page.

    std::uint64_t conversions() const { return converter_.conversions(); }
    std::uint64_t uploads() const { return uploads_; }

private:
    CopyingDisplay& display_;
    Upload upload_;
    Page latest_{};
    ChangedPageConverter converter_{defaultPalette};
    std::uint64_t uploads_ = 0;
};

class SilentSound final : public SoundCues {
public:
    SoundHandle openSound(std::string_view) override { return 1; }
    void playSoundFile(std::string_view) override { ++cues; }
    void loopSound(SoundHandle) override {}
    void stopSound(SoundHandle) override {}
    void refreshFinished() override {}
    void stopAll() override {}

    std::uint64_t cues = 0;  // files played: a frame that plays one is not a frame without cues
};

// The presentation layer as a frame of play finds it: screen open, the first
// frame handed over, so automatic display is off and drawing takes no lock.
struct FrameRig {
    FrameRig();

    SystemHost host;
    CopyingDisplay display;
    SilentSound sound;
    Presentation layer{host, display, sound, ClockReference{}};
};

GameState normalFrameScene();
// Read-out with the scanner taken, the cross, and the sun and a wormhole mouth in the player's room.
GameState crossingFrameScene();
// The same scene with the player just past the right edge: the frame draws the star field.

}  // namespace qm::bench

#pragma once
// The real presentation layer on the machine's clock, with a display that hands
// the page over as the window does and a sound that stays silent.

#include <cstdint>

#include "game/flow.h"
#include "game/state.h"
#include "present/devices/system_host.h"
#include "present/page_convert.h"
#include "present/page_handover.h"
#include "present/presentation.h"

namespace qm::bench {

// The window's show() without a window: the page goes into the same hand-over.
class HandingOverDisplay final : public PageView {
public:
    void show(const Page& page) override { handover.give(page); }
    void requestFullScreen() override {}

    PageHandover handover;
};

// The window's thread's turn without GL: take the page, convert it if it changed, upload it.
class DisplaySide {
public:
    using Upload = void (*)(const std::uint32_t* texels);

    // The upload hook, if any, receives each converted page.
    explicit DisplaySide(HandingOverDisplay& display, Upload upload = nullptr);
    // One turn of the window's thread with a page waiting or not.
    void pass();

    std::uint64_t conversions() const { return converter_.conversions(); }
    std::uint64_t uploads() const { return uploads_; }

private:
    HandingOverDisplay& display_;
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
    HandingOverDisplay display;
    SilentSound sound;
    Presentation layer{host, display, sound, ClockReference{}};
};

// Read-out with the scanner taken, the cross, and the sun and a wormhole mouth in the player's room.
GameState normalFrameScene();
// The same scene with the player just past the right edge: the frame draws the star field.
GameState crossingFrameScene();

}  // namespace qm::bench

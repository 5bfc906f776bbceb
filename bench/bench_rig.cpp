/*
 * Sets up the presentation layer and the fixed scenes that frames are run from. The rig's
 * constructor runs a background thread until the first frame is presented. Later frames go through
 * the display's hand-over, where a pass takes the waiting page, converts it if it changed and
 * uploads it.
 */
#include "bench/bench_rig.h"

#include <thread>

#include "game/steps.h"

namespace qm::bench {

DisplaySide::DisplaySide(HandingOverDisplay& display, Upload upload) : display_(display), upload_(upload) {}

void DisplaySide::pass() {
    if (!display_.handover.take(latest_)) return;
    const std::uint32_t* texels = converter_.convertIfChanged(latest_);
    if (texels == nullptr) return;
    if (upload_ != nullptr) upload_(texels);
    // Counts each changed page, even when no upload hook is set.
    ++uploads_;
}

FrameRig::FrameRig() {
    layer.openScreen();
    // The background thread shows the page until the first frame is handed over.
    std::thread background([this] {
        while (layer.autoDisplay() != AutoDisplay::Off) {
            layer.backgroundPass();
            host.sleepMs(1);
        }
    });
    layer.presentFrame();
    // The thread's loop ends once automatic display is off, so the join has to follow
    // presentFrame().
    background.join();
}

GameState normalFrameScene() {
    GameState s;
    s.level = 1;
    s.sunStepPeriod = levelRow(1).sunStepPeriod;
    s.timeLeft = 250;
    s.scanEnabled = 1;
    s.scannerPresent = 0;
    s.scannerRooms = {Room{5, 5}, Room{2, 7}, Room{14, 3}};
    s.scannerX = 200;
    s.scannerY = 40;
    s.playerRoomX = 5;
    s.playerRoomY = 5;
    s.playerX = 160;
    s.playerY = 100;
    s.sunRoomX = 5;
    s.sunRoomY = 5;
    s.sunX = 70;
    s.sunY = 60;
    s.sunContact = 1;  // contact began in an earlier frame: no sound call in this one
    s.wormholeRoomA = Room{5, 5};
    s.wormholeRoomB = Room{9, 3};
    s.wormholeX = 250;
    s.wormholeY = 150;
    return s;
}

GameState crossingFrameScene() {
    GameState s = normalFrameScene();
    s.playerX = 360;
    return s;
}

}  // namespace qm::bench

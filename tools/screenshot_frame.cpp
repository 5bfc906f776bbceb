// Draws the frame of play that docs/screenshot.png shows (tools/make_screenshot.sh):
// a level placed by hand, run through the game's own frames on the real
// presentation layer over the tests' scripted devices, and the page it shows
// converted through the game's palette. Writes the page to standard output as
// a binary PPM, 320 x 200, one pixel per page pixel.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/flow.h"
#include "game/state.h"
#include "present/page_convert.h"
#include "tests/support/scripted_devices.h"

namespace {

// Level 1 some seconds in, the scanner taken so that the read-out is on, and
// the player sharing room 6,6 with the sun (not yet within reach) and mouth A.
qm::GameState levelWithEverythingInView() {
    qm::GameState s;
    s.level = 1;
    s.sunStepPeriod = 8;
    s.timeLeft = 273;
    s.playerRoomX = s.playerRoomY = 6;
    s.playerX = 150;
    s.playerY = 120;
    s.sunRoomX = s.sunRoomY = 6;
    s.sunX = 250;
    s.sunY = 110;
    s.scanEnabled = 1;
    s.scannerPresent = 0;
    s.scannerRooms = {qm::Room{2, 2}, qm::Room{3, 9}, qm::Room{14, 4}};
    s.wormholeRoomA = qm::Room{6, 6};
    s.wormholeRoomB = qm::Room{17, 3};
    s.wormholeX = 60;
    s.wormholeY = 150;
    s.sunSound = 1;
    return s;
}

}  // namespace

int main() {
    qm::test::ScriptedRig rig;
    qm::GameState s = levelWithEverythingInView();
    rig.layer.openScreen();
    // A few frames, so the sun has taken a step towards the player; the next
    // presentFrame shows what the last one drew, as the game's next frame would.
    constexpr int framesToRun = 9;
    for (int frame = 0; frame < framesToRun; ++frame) {
        if (qm::runFrame(s, rig.layer) != qm::FrameOutcome::Continue) {
            std::fputs("screenshot_frame: the placed level ended its frames early\n", stderr);
            return 1;
        }
    }
    rig.layer.presentFrame();

    std::vector<std::uint32_t> rgba(qm::pageSize);
    qm::convertPage(rig.display.shown, qm::defaultPalette, rgba.data());
    std::printf("P6\n%d %d\n255\n", qm::pageWidth, qm::pageHeight);
    for (const std::uint32_t texel : rgba) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&texel);
        std::fwrite(bytes, 1, 3, stdout);  // red, green, blue; the fourth byte is 255
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

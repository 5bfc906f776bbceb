/*
 * Builds one run as the locals of a single function, with one presentation shared by the game, the
 * window's handlers and the background loop.
 */
#include "game/flow.h"
#include "game/state.h"
#include "present/background_loop.h"
#include "present/platform.h"
#include "present/presentation.h"

namespace qm {

int playOn(Platform& platform) {
    const ClockReference clock = takeClockReference(platform.machine(), platform.wallClock());
    int failureStatus = 0;
    std::unique_ptr<SoundCues> sound = platform.openSound(failureStatus);
    if (!sound) return failureStatus;
    PageView& window = platform.openWindow();

    // Declared before the background loop and the handlers that use it, so it is destroyed after
    // them.
    Presentation presentation(platform.gameHost(), window, *sound, clock);
    BackgroundLoop background(presentation, platform.machine());
    const KeyHandlers handlers{
        [&] { presentation.keyPressed(); },
        [&](KeyEntry entry) { presentation.queueKey(entry); },
        [&] { presentation.requestEnd(); },
    };
    GameState state;
    platform.deliverWhile(handlers, [&] { runGame(state, presentation); });

    // A game that returns by itself may leave the ending flag clear; setting it twice changes
    // nothing.
    presentation.requestEnd();
    background.stop();
    sound->stopAll();
    return 0;
}

}  // namespace qm

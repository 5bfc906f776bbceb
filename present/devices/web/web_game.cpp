// The game's run on a worker of the page. Lacks the desktop's window thread:
// the page's main thread shows the pages and takes the keys (canvas_window_web.cpp).
// The game's polls are paced (present/paced_host.h): a worker's sched_yield
// costs next to nothing, and unpaced the game would play some thirty times
// faster than on a desktop.

#include "present/devices/web/web_game.h"

#include <memory>

#include "game/flow.h"
#include "game/state.h"
#include "present/background_loop.h"
#include "present/devices/openal_sound.h"
#include "present/devices/system_host.h"
#include "present/paced_host.h"
#include "present/presentation.h"

namespace qm {

int playWebGame(CanvasWindow& window, PageView& view, std::uint32_t pollCostNs) {
    SystemHost host;
    SystemWallClock wallClock;
    const ClockReference clock = takeClockReference(host, wallClock);

    int failureStatus = 0;
    std::unique_ptr<OpenAlSound> sound = openAudioOutput(failureStatus);
    if (!sound) return failureStatus;

    // Only the game's thread is paced; the background thread sleeps on the machine's host.
    PacedHost gameHost(host, pollCostNs);
    Presentation presentation(gameHost, view, *sound, clock);
    BackgroundLoop background(presentation, host);
    const CanvasKeyHandlers handlers{
        [&] { presentation.keyPressed(); },
        [&](KeyEntry entry) { presentation.queueKey(entry); },
    };
    window.connect(handlers);

    GameState state;
    runGame(state, presentation);

    window.disconnect();
    presentation.requestEnd();
    background.stop();
    sound->stopAll();
    sound.reset();
    return 0;
}

}  // namespace qm

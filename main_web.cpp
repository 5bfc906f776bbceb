// Quellmarch in the browser: main() sets up the canvas and returns to the
// browser at once; a start-up thread (a Web Worker) takes the clock, opens the
// sound, starts the background thread and runs the game. The page's main
// thread plays the window's thread: it takes the keys and shows each new page
// in the next animation frame, and never waits. The program ends with its
// status through emscripten_force_exit, which the page explains
// (dist/web/page.js): 0 after the game, 111 or 222 without sound.

#include <emscripten/emscripten.h>

#include <memory>
#include <thread>

#include "game/flow.h"
#include "game/state.h"
#include "present/background_loop.h"
#include "present/devices/canvas_window.h"
#include "present/devices/openal_sound.h"
#include "present/devices/process_guard.h"
#include "present/devices/system_host.h"
#include "present/presentation.h"

namespace {

int playGame(qm::CanvasWindow& window) {
    qm::SystemHost host;
    const qm::ClockReference clock = qm::takeClockReference(host);

    int failureStatus = 0;
    std::unique_ptr<qm::OpenAlSound> sound = qm::openAudioOutput(failureStatus);
    if (!sound) return failureStatus;

    qm::Presentation presentation(host, window, *sound, clock);
    qm::BackgroundLoop background(presentation, host);
    const qm::CanvasKeyHandlers handlers{
        [&] { presentation.keyPressed(); },
        [&](qm::KeyEntry entry) { presentation.queueKey(entry); },
    };
    window.connect(handlers);

    qm::GameState state;
    qm::runGame(state, presentation);

    window.disconnect();
    presentation.requestEnd();
    background.stop();
    sound->stopAll();
    sound.reset();
    return 0;
}

}  // namespace

int main() {
    qm::guardProcess();
    // The window lives as long as the page: the browser calls it after main has returned.
    static qm::CanvasWindow window;
    std::thread([] { emscripten_force_exit(playGame(window)); }).detach();
    emscripten_exit_with_live_runtime();
}

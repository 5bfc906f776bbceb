// Quellmarch in the browser: main() sets up the canvas and returns to the
// browser at once; a start-up thread (a Web Worker) takes the clock, opens the
// sound, starts the background thread and runs the game. The page's main
// thread plays the window's thread: it takes the keys and shows each new page
// in the next animation frame, and never waits. The program ends with its
// status through emscripten_force_exit, which the page explains
// (dist/web/page.js): 0 after the game, 111 or 222 without sound.

#include <emscripten/emscripten.h>

#include <thread>

#include "present/devices/web/canvas_window.h"
#include "present/devices/process_guard.h"
#include "present/devices/web/web_game.h"

// The browser tests build a copy of the game that differs only in this cost,
// so that their cases that play level after level take seconds a level.
#ifndef QM_POLL_COST_NS
#define QM_POLL_COST_NS qm::desktopPollCostNs
#endif

int main() {
    qm::guardProcess();
    // The window lives as long as the page: the browser calls it after main has returned.
    static qm::CanvasWindow window;
    std::thread([] { emscripten_force_exit(qm::playWebGame(window, window, QM_POLL_COST_NS)); }).detach();
    emscripten_exit_with_live_runtime();
}

// The game's run in the browser, shared by the page and its benchmark.
#pragma once

#include "present/devices/canvas_window.h"

namespace qm {

// On a worker, never the page's main thread: takes the clock, opens the sound,
// starts the background thread and runs the game with the window's keys and
// its pages shown through `view` (the window itself, or a view in front of
// it). Returns the program's exit status: 0 after the game, or the sound's
// start-up failure (111 or 222) before anything is shown.
int playWebGame(CanvasWindow& window, PageView& view);

}  // namespace qm

// The game's run in the browser, shared by the page and its benchmark.
#pragma once

#include <cstdint>

#include "present/devices/web/canvas_window.h"

namespace qm {

// The cost of a desktop's yield that each of the game's polls is given, so
// that the game plays at the Linux game's pace: 2 500 frames a second, 1000
// polls each (docs/quirks.md).
inline constexpr std::uint32_t desktopPollCostNs = 400;

// On a worker, never the page's main thread: takes the clock, opens the sound,
// starts the background thread and runs the game with the window's keys and
// its pages shown through `view` (the window itself, or a view in front of
// it), each poll owing `pollCostNs` (present/paced_host.h). Returns the
// program's exit status: 0 after the game, or the sound's start-up failure
// (111 or 222) before anything is shown.
int playWebGame(CanvasWindow& window, PageView& view, std::uint32_t pollCostNs);

}  // namespace qm

#pragma once
// The game's course from the title to the end of the program.

#include "layer.h"
#include "state.h"

namespace qm {

void runGame(GameState& s, Layer& layer);
// Title, six levels and the closing screens; returns when the program ends.

enum class FrameOutcome { Continue, LevelComplete, Killed };

FrameOutcome runFrame(GameState& s, Layer& layer);
// One frame of play, its steps in their fixed order.
FrameOutcome runFrameWithoutPolls(GameState& s, Layer& layer);
// Every step of a frame up to the poll window, which a frame that goes on runs next.

}  // namespace qm

#pragma once
// The game's course from the title to the end of the program.

#include "game/layer.h"
#include "game/state.h"

namespace qm {

// Title, six levels and the closing screens; returns when the program ends.
void runGame(GameState& s, Layer& layer);
// The same course, from the title to the closing screens, with ProgramEnd let
// through to the caller; runGame is this and the catch.
void playGame(GameState& s, Layer& layer);

// How a frame ended: the level goes on, is complete, or the sun killed the player.
enum class FrameOutcome { Continue, LevelComplete, Killed };

// One frame of play, its steps in their fixed order.
FrameOutcome runFrame(GameState& s, Layer& layer);
// Every step of a frame up to the poll window, which a frame that goes on runs next.
FrameOutcome runFrameWithoutPolls(GameState& s, Layer& layer);

}  // namespace qm

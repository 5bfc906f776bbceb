#pragma once
// The steps of the game, each given the one GameState and the layer. A step
// given a const GameState only draws; every other step may write the state.

#include "game/layer.h"
#include "game/state.h"

namespace qm {

// --- level placement ---------------------------------------------------------

// Draws rooms for the player, scanner and wormholes until an attempt passes every rule.
void placeLevel(GameState& s, Layer& layer);

// --- countdown and steering --------------------------------------------------

// Counts one frame; true when the countdown has just reached 0 and the level is complete.
bool advanceCountdown(GameState& s);
// Polls the keyboard 1000 times, moving the player one step per steering key.
void runPollWindow(GameState& s, Layer& layer);

// --- scene drawing -----------------------------------------------------------

// The countdown and, once the scanner is taken, the four room lines.
void drawReadout(const GameState& s, Layer& layer);
// The player's 11 x 11 cross in white.
void drawCross(const GameState& s, Layer& layer);
// The scanner's outline, unconditionally.
void drawScannerCircle(const GameState& s, Layer& layer);
// The sun's outline where the sun stands, when the sun is in the player's room.
void drawSunCircle(const GameState& s, Layer& layer);
// A wormhole mouth's outline, unconditionally.
void drawWormholeCircle(const GameState& s, Layer& layer);
// 511 random white pixels left of x = 300, from 1024 draws; keeps its working values in the state.
void drawStarField(GameState& s, Layer& layer);

// --- room crossing and world wrap --------------------------------------------

// Applies the first screen edge the player is past; true when it applied one.
bool crossPlayerEdge(GameState& s);
// Applies every screen edge the sun is past, at most one per axis.
void crossSunEdges(GameState& s);
// Folds room indices 21 and -1 (columns), 11 and -1 (rows) of player and sun.
void wrapRooms(GameState& s);

// --- the sun -----------------------------------------------------------------

// Opens "sun.ogg" into sunSound for the whole run.
void openSunSound(GameState& s, Layer& layer);
// Counts a frame towards the next sun step; clears contact when the rooms differ.
void tickSun(GameState& s);
// Takes the sun's step when due: a chase while in contact, otherwise a roaming step.
void moveSun(GameState& s, Layer& layer);
// The sun's sound and contact flag; true when the sun has killed the player.
bool checkSunContact(GameState& s, Layer& layer);

// --- wormholes and scanner ---------------------------------------------------

// Draws the scanner in the player's room and lets the player take it.
void checkScannerRooms(GameState& s, Layer& layer);
// Draws the mouths in the player's room and carries the player through a touched one.
void checkWormholes(GameState& s, Layer& layer);
// Plays "ewh.ogg" 20 frames after the last wormhole jump.
void tickExitCue(GameState& s, Layer& layer);

}  // namespace qm

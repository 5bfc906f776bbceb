#pragma once
// The steps of the game, each given the one GameState and the layer.

#include "layer.h"
#include "state.h"

namespace qm {

// Level placement.
void placeLevel(GameState& s, Layer& layer);
// Draws rooms for the player, scanner and wormholes until an attempt passes every rule.

// Countdown and steering.
bool advanceCountdown(GameState& s);
// Counts one frame; true when the countdown has just reached 0 and the level is complete.
void runPollWindow(GameState& s, Layer& layer);
// Polls the keyboard 1000 times, moving the player one step per steering key.

// Scene drawing.
void drawReadout(GameState& s, Layer& layer);
// The countdown and, once the scanner is taken, the four room lines.
void drawCross(GameState& s, Layer& layer);
// The player's 11 x 11 cross in white.
void drawScannerCircle(GameState& s, Layer& layer);
// The scanner's outline, unconditionally.
void drawSunCircle(GameState& s, Layer& layer);
// The sun's outline, when the sun is in the player's room.
void drawWormholeCircle(GameState& s, Layer& layer);
// A wormhole mouth's outline, unconditionally.
void drawStarField(GameState& s, Layer& layer);
// 511 random white pixels left of x = 300, from 1024 draws.

// Room crossing and world wrap.
bool crossPlayerEdge(GameState& s);
// Applies the first screen edge the player is past; true when it applied one.
void crossSunEdges(GameState& s);
// Applies every screen edge the sun is past, at most one per axis.
void wrapRooms(GameState& s);
// Folds room indices 21 and -1 (columns), 11 and -1 (rows) of player and sun.

// The sun.
void openSunSound(GameState& s, Layer& layer);
// Opens "sun.ogg" into sunSound for the whole run.
void tickSun(GameState& s);
// Counts a frame towards the next sun step; clears contact when the rooms differ.
void moveSun(GameState& s, Layer& layer);
// Takes the sun's step when due: a chase while in contact, otherwise a roaming step.
bool checkSunContact(GameState& s, Layer& layer);
// The sun's sound and contact flag; true when the sun has killed the player.

// Wormholes and scanner.
void checkScannerRooms(GameState& s, Layer& layer);
// Draws the scanner in the player's room and lets the player take it.
void checkWormholes(GameState& s, Layer& layer);
// Draws the mouths in the player's room and carries the player through a touched one.
void tickExitCue(GameState& s, Layer& layer);
// Plays "ewh.ogg" 20 frames after the last wormhole jump.

}  // namespace qm

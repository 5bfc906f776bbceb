#pragma once
// Game states the frame-step tests start from.

#include "game/state.h"

namespace qm::test {

// Level 1 in play with every object placed away from the player: the sun two
// rooms up and left of the player's room 6,6, the scanner rooms and the wormhole
// mouths elsewhere, every position at the middle of its room, the sun's sound open.
inline GameState levelInPlay() {
    GameState s;
    s.level = 1;
    s.sunStepPeriod = 8;
    s.playerX = s.playerY = 100;
    s.playerRoomX = s.playerRoomY = 6;
    s.sunRoomX = s.sunRoomY = 1;
    s.sunX = s.sunY = 100;
    s.timeLeft = 300;
    s.scannerPresent = 1;
    s.scannerRooms = {Room{2, 2}, Room{3, 3}, Room{4, 4}};
    s.scannerX = s.scannerY = 100;
    s.wormholeRoomA = Room{7, 7};
    s.wormholeRoomB = Room{8, 8};
    s.wormholeX = s.wormholeY = 100;
    s.sunSound = 1;
    return s;
}

}  // namespace qm::test

#include "game/steps.h"

namespace qm {

namespace {

constexpr std::int32_t scannerReach = 5;
constexpr std::int32_t mouthReach = 15;
constexpr std::int32_t exitLeftOfMouthX = 55;
constexpr std::int32_t exitRightOfMouthX = 135;
constexpr std::int32_t exitY = 100;
constexpr std::int32_t exitCueDelayFrames = 20;

bool playerWithin(const GameState& s, std::int32_t x, std::int32_t y, std::int32_t reach) {
    return x - reach <= s.playerX && s.playerX <= x + reach && y - reach <= s.playerY && s.playerY <= y + reach;
}

// Entering right of the mouth's centre lands left of the other mouth and the
// other way round, both outside its square. Entering dead centre keeps x, so
// the player lands on the other mouth's centre: kept on purpose, it makes the
// x = 100 back-and-forth that only a side key ends.
void jumpTo(GameState& s, Layer& layer, const Room& destination) {
    layer.playSoundFile("wh.ogg");
    s.playerRoomX = destination.column;
    s.playerRoomY = destination.row;
    if (s.playerX > s.wormholeX) {
        s.playerX = exitLeftOfMouthX;
    } else if (s.playerX < s.wormholeX) {
        s.playerX = exitRightOfMouthX;
    }
    s.playerY = exitY;
    s.exitCuePending = 1;
    s.exitCueFrames = 0;
}

void checkMouth(GameState& s, Layer& layer, const Room& mouth, const Room& otherMouth) {
    if (playerRoom(s) != mouth) return;
    drawWormholeCircle(s, layer);
    if (playerWithin(s, s.wormholeX, s.wormholeY, mouthReach)) jumpTo(s, layer, otherMouth);
}

}  // namespace

void checkScannerRooms(GameState& s, Layer& layer) {
    for (const Room& room : s.scannerRooms) {
        if (playerRoom(s) != room || s.scannerPresent == 0) continue;
        drawScannerCircle(s, layer);
        if (playerWithin(s, s.scannerX, s.scannerY, scannerReach)) {
            layer.playSoundFile("incl.ogg");
            s.scanEnabled = 1;
            s.scannerPresent = 0;
        }
    }
}

void checkWormholes(GameState& s, Layer& layer) {
    // Mouth B sees the room a jump through A has just left the player in.
    checkMouth(s, layer, s.wormholeRoomA, s.wormholeRoomB);
    checkMouth(s, layer, s.wormholeRoomB, s.wormholeRoomA);
}

void tickExitCue(GameState& s, Layer& layer) {
    // The jump's own frame counts as the first of the twenty.
    if (s.exitCuePending == 0) return;
    s.exitCueFrames += 1;
    if (s.exitCueFrames < exitCueDelayFrames) return;
    s.exitCuePending = 0;
    s.exitCueFrames = 0;
    layer.playSoundFile("ewh.ogg");
}

}  // namespace qm

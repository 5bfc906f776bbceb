#include "game/steps.h"

namespace qm {

namespace {

constexpr int columnScale = 21;  // columns 0 to 20
constexpr int rowScale = 11;     // rows 0 to 10
constexpr std::int32_t startPosition = 100;
constexpr std::int32_t levelCountdown = 300;

Room drawRoom(Layer& layer) {
    Room room;
    room.column = layer.reseededDraw(columnScale);
    room.row = layer.reseededDraw(rowScale);
    return room;
}

bool touchesEdgeLine(const Room& room) { return room.column == 0 || room.row == 0; }

// One attempt: every field set afresh and all twelve draws made before any test,
// so a rejected attempt leaves nothing behind that the next one keeps.
void attemptPlacement(GameState& s, Layer& layer) {
    s.playerX = startPosition;
    s.playerY = startPosition;
    s.playerRoomX = layer.reseededDraw(columnScale);
    s.playerRoomY = layer.reseededDraw(rowScale);
    s.sunRoomX = 1;
    s.sunRoomY = 1;
    s.sunX = startPosition;
    s.sunY = startPosition;
    s.timeLeft = levelCountdown;
    s.scannerPresent = 1;
    s.scanEnabled = 0;
    for (Room& room : s.scannerRooms) room = drawRoom(layer);
    s.wormholeRoomA = drawRoom(layer);
    s.wormholeRoomB = drawRoom(layer);
    s.wormholeX = startPosition;
    s.wormholeY = startPosition;
    s.scannerX = startPosition;
    s.scannerY = startPosition;
    // A jump of the previous level must not sound its exit cue in this one.
    s.exitCuePending = 0;
    s.exitCueFrames = 0;
}

bool wormholesAccepted(const GameState& s) {
    return !touchesEdgeLine(s.wormholeRoomA) && !touchesEdgeLine(s.wormholeRoomB) && s.wormholeRoomA != s.wormholeRoomB;
}

bool scannersAccepted(const GameState& s) {
    const auto& rooms = s.scannerRooms;
    if (rooms[0] == rooms[1] || rooms[0] == rooms[2] || rooms[2] == rooms[1]) return false;
    return !touchesEdgeLine(rooms[0]) && !touchesEdgeLine(rooms[1]) && !touchesEdgeLine(rooms[2]);
}

bool playerAccepted(const GameState& s) { return s.playerRoomX >= 2 && s.playerRoomY >= 2; }

}  // namespace

void placeLevel(GameState& s, Layer& layer) {
    // No limit on attempts: the generator's low byte moves on with every draw, so
    // even within one clock tick each attempt sees new rooms.
    do {
        attemptPlacement(s, layer);
    } while (!(wormholesAccepted(s) && scannersAccepted(s) && playerAccepted(s)));
}

}  // namespace qm

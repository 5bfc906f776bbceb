#include "game/steps.h"

namespace qm {

namespace {

// The edge limits are not symmetric about the 320 x 200 page, and the entry
// positions lie off it: kept on purpose, the room feel depends on them.
constexpr std::int32_t leftLimit = -14;
constexpr std::int32_t rightLimit = 354;
constexpr std::int32_t topLimit = -14;
constexpr std::int32_t bottomLimit = 204;
constexpr std::int32_t enterFromRightX = 350;
constexpr std::int32_t enterFromLeftX = -12;
constexpr std::int32_t enterFromBelowY = 200;
constexpr std::int32_t enterFromAboveY = -12;

// Only these exact values fold; a column of 22 (two crossings without a wrap
// between them) stays as it is, and no fold lands on column or row 0.
void foldColumn(std::int32_t& column) {
    if (column == 21) column = 1;
    if (column == -1) column = 20;
}

void foldRow(std::int32_t& row) {
    if (row == 11) row = 1;
    if (row == -1) row = 10;
}

}  // namespace

bool crossPlayerEdge(GameState& s) {
    if (s.playerX < leftLimit) {
        s.playerX = enterFromRightX;
        s.playerRoomX -= 1;
    } else if (s.playerX > rightLimit) {
        s.playerX = enterFromLeftX;
        s.playerRoomX += 1;
    } else if (s.playerY < topLimit) {
        s.playerY = enterFromBelowY;
        s.playerRoomY -= 1;
    } else if (s.playerY > bottomLimit) {
        s.playerY = enterFromAboveY;
        s.playerRoomY += 1;
    } else {
        return false;
    }
    return true;
}

void crossSunEdges(GameState& s) {
    // Each test sees what the one before left; an entry position never lies
    // past the opposite limit, so the sun crosses at most once per axis.
    if (s.sunX < leftLimit) {
        s.sunX = enterFromRightX;
        s.sunRoomX -= 1;
    }
    if (s.sunX > rightLimit) {
        s.sunX = enterFromLeftX;
        s.sunRoomX += 1;
    }
    if (s.sunY < topLimit) {
        s.sunY = enterFromBelowY;
        s.sunRoomY -= 1;
    }
    if (s.sunY > bottomLimit) {
        s.sunY = enterFromAboveY;
        s.sunRoomY += 1;
    }
}

void wrapRooms(GameState& s) {
    foldColumn(s.playerRoomX);
    foldRow(s.playerRoomY);
    foldColumn(s.sunRoomX);
    foldRow(s.sunRoomY);
}

}  // namespace qm

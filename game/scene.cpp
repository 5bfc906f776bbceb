#include <string>
#include <string_view>

#include "game/steps.h"

namespace qm {

namespace {

constexpr int white = 15;
constexpr int lightGrey = 7;
constexpr int yellow = 14;
constexpr int magenta = 5;
constexpr double scannerRadius = 10;
constexpr double sunRadius = 50;
constexpr double wormholeRadius = 30;
constexpr std::int32_t crossArm = 5;
constexpr int starColumns = 300;  // the 20 rightmost columns never get a star
constexpr int starRows = 200;
constexpr std::int32_t starsPerPass = 512;

// A number as the read-out prints it: the number's text and one space, as one text.
// Short enough to stay in the string's own buffer, so a frame allocates nothing.
void printNumber(Layer& layer, std::int32_t value) {
    std::string text = layer.formatNumber(static_cast<float>(value));
    text += ' ';
    layer.printText(text, false);
}

void printRoomLine(Layer& layer, std::string_view label, Room room) {
    layer.printText(label, false);
    printNumber(layer, room.column);
    layer.printText(" Y:", false);
    printNumber(layer, room.row);
    layer.printText("", true);
}

}  // namespace

void drawReadout(const GameState& s, Layer& layer) {
    layer.setTextCursor(1, 1);
    layer.printText("TIME LEFT:", false);
    printNumber(layer, s.timeLeft);
    if (s.scanEnabled != 1) return;
    // The first room line goes on from the countdown on row 1, kept on purpose.
    printRoomLine(layer, "SCAN:SUN: X:", sunRoom(s));
    printRoomLine(layer, "YOU: X:", playerRoom(s));
    printRoomLine(layer, "WORMHOLE PA: X:", s.wormholeRoomA);
    printRoomLine(layer, "WORMHOLE PB: X:", s.wormholeRoomB);
}

void drawCross(const GameState& s, Layer& layer) {
    const auto left = static_cast<float>(s.playerX - crossArm);
    const auto right = static_cast<float>(s.playerX + crossArm);
    const auto top = static_cast<float>(s.playerY - crossArm);
    const auto bottom = static_cast<float>(s.playerY + crossArm);
    layer.drawLine(left, top, right, bottom, white);
    layer.drawLine(left, bottom, right, top, white);
}

void drawScannerCircle(const GameState& s, Layer& layer) {
    layer.drawCircle(s.scannerX, s.scannerY, scannerRadius, lightGrey);
}

void drawSunCircle(const GameState& s, Layer& layer) {
    if (playerRoom(s) != sunRoom(s)) return;
    layer.drawCircle(s.sunX, s.sunY, sunRadius, yellow);
}

void drawWormholeCircle(const GameState& s, Layer& layer) {
    layer.drawCircle(s.wormholeX, s.wormholeY, wormholeRadius, magenta);
}

void drawStarField(GameState& s, Layer& layer) {
    // Kept on purpose: the 512th pair of draws is counted but never plotted.
    for (;;) {
        s.starX = layer.reseededDraw(starColumns);
        s.starY = layer.reseededDraw(starRows);
        ++s.starCount;
        if (s.starCount == starsPerPass) {
            s.starCount = 0;
            return;
        }
        layer.plotPixel(static_cast<float>(s.starX), static_cast<float>(s.starY), white);
    }
}

}  // namespace qm

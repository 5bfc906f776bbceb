/*
 * Drives the game from title to closing screen on one GameState that carries over between levels.
 * playGame calls startLevel, then repeats runFrame until the outcome is no longer Continue. A
 * completed level loops back to startLevel; a kill, or startLevel reaching victoryLevel, leads to
 * a closing screen, whose endProgram throws ProgramEnd through playGame to the caller.
 */
#include "game/flow.h"

#include "game/steps.h"

namespace qm {

namespace {

constexpr int bannerRow = 7;
constexpr int bannerColumn = 7;
constexpr int bannerPauseSeconds = 8;
constexpr std::int32_t framesPerUnit = 600;
constexpr std::int32_t pollsPerFrame = 1000;

struct Steering {
    char key;
    std::int32_t dx;
    std::int32_t dy;
};

constexpr Steering steeringTable[] = {
    {'w', 0, -1}, {'x', 0, 1}, {'a', -1, 0}, {'d', 1, 0}, {'q', -1, -1}, {'e', 1, -1}, {'z', -1, 1}, {'c', 1, 1},
};

void prompt(Layer& layer) {
    layer.printText("? ", false);
    layer.readLine();  // what was typed does not matter
}

void showTitle(Layer& layer) {
    layer.printText("Quellmarch", true);
    layer.printText("Press any key to start game", true);
    layer.waitForKey();
    layer.clearScreen();
}

// Prints the banner and pauses; false once the sixth level is behind us.
bool startLevel(GameState& s, Layer& layer) {
    s.level += 1;
    layer.setTextCursor(bannerRow, bannerColumn);
    // Must come before levelRow: the table has six rows, so level 7 would index one past its end.
    if (s.level == victoryLevel) return false;
    const LevelRow& row = levelRow(s.level);
    s.sunStepPeriod = row.sunStepPeriod;
    layer.printText(row.banner, true);
    layer.waitForKeyOrSeconds(bannerPauseSeconds);
    placeLevel(s, layer);
    return true;
}

void showLevelComplete(Layer& layer) {
    layer.clearScreen();
    layer.printText("TIME OUT! LEVEL COMPLETED! ", true);
    layer.printText("Going to next level!!", true);
    prompt(layer);
}

void showKilled(Layer& layer) {
    layer.clearScreen();
    layer.printText("SUN HAS KILLED YOU !! Game Over :(", true);
    prompt(layer);
    layer.endProgram();
}

void showVictory(Layer& layer) {
    layer.clearScreen();
    layer.printText("YOU HAVE WON THE SUN GAMES!! The End!!! :)", true);
    layer.printText("", true);
    layer.printText("Created By: Tovmarin", true);
    prompt(layer);
    layer.endProgram();
}

}  // namespace

void playGame(GameState& s, Layer& layer) {
    layer.openScreen();
    layer.requestFullScreen();
    showTitle(layer);
    openSunSound(s, layer);
    while (startLevel(s, layer)) {
        FrameOutcome outcome = FrameOutcome::Continue;
        while (outcome == FrameOutcome::Continue) outcome = runFrame(s, layer);
        if (outcome == FrameOutcome::Killed) {
            showKilled(layer);
            return;
        }
        showLevelComplete(layer);
    }
    showVictory(layer);
}

// From a timeLeft of 300 the level completes on frame 300 * 600 = 180000. That call also zeroes
// timeTick, so the next level starts on a whole unit.
bool advanceCountdown(GameState& s) {
    s.timeTick += 1;
    if (s.timeTick == framesPerUnit) {
        s.timeLeft -= 1;
        s.timeTick = 0;
    }
    return s.timeLeft == 0;
}

void runPollWindow(GameState& s, Layer& layer) {
    // pollCount is 0 on entry and again after 1000 polls, so the test has to sit at the bottom.
    do {
        s.keyText = layer.pollKey();
        // No key gives an empty text and an extended key two characters; neither steers.
        if (s.keyText.size() == 1) {
            for (const Steering& steer : steeringTable) {
                if (s.keyText[0] == steer.key) {
                    s.playerX += steer.dx;
                    s.playerY += steer.dy;
                    break;
                }
            }
        }
        s.pollCount += 1;
        if (s.pollCount == pollsPerFrame) s.pollCount = 0;
    } while (s.pollCount != 0);
}

FrameOutcome runFrameWithoutPolls(GameState& s, Layer& layer) {
    // Shows what the previous frame drew, so it must precede the clear.
    layer.presentFrame();
    layer.clearScreen();
    drawReadout(s, layer);
    drawCross(s, layer);
    checkScannerRooms(s, layer);
    tickSun(s);
    drawSunCircle(s, layer);
    moveSun(s, layer);
    checkWormholes(s, layer);
    tickExitCue(s, layer);
    // A crossing puts off the sun's edges and the folding: column 21 stays 21 until a frame
    // without a crossing makes it 1.
    if (crossPlayerEdge(s)) {
        drawStarField(s, layer);
    } else {
        crossSunEdges(s);
        wrapRooms(s);
    }
    // Tested before contact, so a countdown that runs out wins over a kill in the same frame.
    if (advanceCountdown(s)) return FrameOutcome::LevelComplete;
    if (checkSunContact(s, layer)) return FrameOutcome::Killed;
    return FrameOutcome::Continue;
}

FrameOutcome runFrame(GameState& s, Layer& layer) {
    const FrameOutcome outcome = runFrameWithoutPolls(s, layer);
    if (outcome == FrameOutcome::Continue) runPollWindow(s, layer);
    return outcome;
}

}  // namespace qm

#include "game/steps.h"

namespace qm {

namespace {

constexpr std::int32_t killReach = 25;
constexpr std::int32_t shortestLeg = 200;
constexpr int headingChoices = 4;
constexpr int legLengthChoices = 600;

// One pixel per axis towards the player; an axis that already matches stays.
void chasePlayer(GameState& s) {
    if (s.sunX > s.playerX) s.sunX -= 1;
    if (s.sunX < s.playerX) s.sunX += 1;
    if (s.sunY > s.playerY) s.sunY -= 1;
    if (s.sunY < s.playerY) s.sunY += 1;
}

void stepAlongHeading(GameState& s) {
    switch (s.sunHeading) {
        case 0: s.sunX += 1; break;
        case 1: s.sunY += 1; break;
        case 2: s.sunX -= 1; break;
        case 3: s.sunY -= 1; break;
        default: break;
    }
}

// A leg's first step draws twice, each after its own reseed: the heading
// before the move, the length only after the step has been counted.
void roam(GameState& s, Layer& layer) {
    if (s.sunHeadingSet != 1) {
        s.sunHeading = layer.reseededDraw(headingChoices);
        s.sunHeadingSet = 1;
    }
    stepAlongHeading(s);
    s.sunLegSteps += 1;
    if (s.sunLegSet == 0) {
        s.sunLegLength = layer.reseededDraw(legLengthChoices);
        s.sunLegSet = 1;
    }
    if (s.sunLegSteps == s.sunLegLength + shortestLeg) {
        s.sunHeadingSet = 0;
        s.sunLegSteps = 0;
        s.sunLegSet = 0;
    }
}

bool withinKillReach(const GameState& s) {
    return s.sunX - killReach <= s.playerX && s.playerX <= s.sunX + killReach &&
           s.sunY - killReach <= s.playerY && s.playerY <= s.sunY + killReach;
}

}  // namespace

void openSunSound(GameState& s, Layer& layer) { s.sunSound = layer.openSound("sun.ogg"); }

void tickSun(GameState& s) {
    s.sunStepCounter += 1;
    if (playerRoom(s) != sunRoom(s)) s.sunContact = 0;
}

void moveSun(GameState& s, Layer& layer) {
    if (s.sunStepCounter != s.sunStepPeriod) return;
    s.sunStepCounter = 0;
    // A chase leaves the roaming leg untouched, so roaming later resumes it.
    if (s.sunContact == 1) {
        chasePlayer(s);
    } else {
        roam(s, layer);
    }
}

bool checkSunContact(GameState& s, Layer& layer) {
    const bool contactAlready = s.sunContact != 0;
    if (!contactAlready) layer.stopSound(s.sunSound);
    if (playerRoom(s) != sunRoom(s)) return false;
    s.sunContact = 1;
    // The loop starts only as contact begins: restarting it every frame (a
    // frame lasts about a millisecond) would turn the sound into a buzz of its
    // first few samples.
    if (!contactAlready) layer.loopSound(s.sunSound);
    return withinKillReach(s);
}

}  // namespace qm

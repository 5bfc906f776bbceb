#pragma once
// Game states the frame-step tests start from, and a builder that sets one up
// by what it places rather than field by field.

#include <cstdint>
#include <ostream>
#include <utility>

#include "game/state.h"

namespace qm {

// A room prints as "column,row" in a failed check.
inline void PrintTo(const Room& room, std::ostream* out) { *out << room.column << "," << room.row; }

namespace test {

// A GameState set up group by group, each setter naming what it places; what
// no setter names keeps its start value, or the value of the state it began
// from. It stands for its state wherever a GameState is wanted:
//   GameState s = stateWith().playerIn({5, 6}).playerAt(355, 205);
class StateBuilder {
public:
    StateBuilder() = default;
    explicit StateBuilder(GameState base) : s_(std::move(base)) {}

    // Implicit, so that a built state is written where a GameState is wanted.
    operator GameState() const { return s_; }

    StateBuilder& atLevel(std::int32_t level, std::int32_t sunStepPeriod) {
        return set(&GameState::level, level, &GameState::sunStepPeriod, sunStepPeriod);
    }
    StateBuilder& playerIn(Room room) {
        return set(&GameState::playerRoomX, room.column, &GameState::playerRoomY, room.row);
    }
    StateBuilder& playerAt(std::int32_t x, std::int32_t y) {
        return set(&GameState::playerX, x, &GameState::playerY, y);
    }
    StateBuilder& sunIn(Room room) { return set(&GameState::sunRoomX, room.column, &GameState::sunRoomY, room.row); }
    StateBuilder& sunAt(std::int32_t x, std::int32_t y) { return set(&GameState::sunX, x, &GameState::sunY, y); }
    StateBuilder& sunSound(SoundHandle sound) {
        s_.sunSound = sound;
        return *this;
    }
    // A roaming leg under way: its heading and length drawn, `steps` taken.
    StateBuilder& sunLeg(std::int32_t heading, std::int32_t steps, std::int32_t length) {
        s_.sunHeadingSet = s_.sunLegSet = 1;
        s_.sunHeading = heading;
        s_.sunLegSteps = steps;
        s_.sunLegLength = length;
        return *this;
    }
    StateBuilder& countdown(std::int32_t timeLeft, std::int32_t timeTick = 0) {
        return set(&GameState::timeLeft, timeLeft, &GameState::timeTick, timeTick);
    }
    // The scanner not yet taken, in these three rooms.
    StateBuilder& scannerIn(Room first, Room second, Room third) {
        s_.scannerRooms = {first, second, third};
        s_.scannerPresent = 1;
        return *this;
    }
    // The scanner taken: the read-out shows the rooms.
    StateBuilder& scannerTaken() { return set(&GameState::scannerPresent, 0, &GameState::scanEnabled, 1); }
    StateBuilder& scannerAt(std::int32_t x, std::int32_t y) {
        return set(&GameState::scannerX, x, &GameState::scannerY, y);
    }
    StateBuilder& mouthsIn(Room a, Room b) {
        s_.wormholeRoomA = a;
        s_.wormholeRoomB = b;
        return *this;
    }
    StateBuilder& wormholeAt(std::int32_t x, std::int32_t y) {
        return set(&GameState::wormholeX, x, &GameState::wormholeY, y);
    }
    // The wormhole exit cue armed `frames` frames ago.
    StateBuilder& exitCueArmed(std::int32_t frames) {
        return set(&GameState::exitCuePending, 1, &GameState::exitCueFrames, frames);
    }

private:
    using Field = std::int32_t GameState::*;

    // Sets two fields that go together: a column and a row, an x and a y, ...
    StateBuilder& set(Field first, std::int32_t firstValue, Field second, std::int32_t secondValue) {
        s_.*first = firstValue;
        s_.*second = secondValue;
        return *this;
    }

    GameState s_;
};

// A state with every field at its start value, for the setters to place.
inline StateBuilder stateWith() { return StateBuilder{}; }
// The given state, for the setters to change.
inline StateBuilder stateWith(GameState base) { return StateBuilder{std::move(base)}; }

// Level 1 in play with every object placed away from the player: the sun two
// rooms up and left of the player's room 6,6, the scanner rooms and the wormhole
// mouths elsewhere, every position at the middle of its room, the sun's sound open.
inline StateBuilder levelInPlay() {
    return stateWith()
        .atLevel(1, 8)
        .playerIn({6, 6})
        .playerAt(100, 100)
        .sunIn({1, 1})
        .sunAt(100, 100)
        .sunSound(1)
        .countdown(300)
        .scannerIn({2, 2}, {3, 3}, {4, 4})
        .scannerAt(100, 100)
        .mouthsIn({7, 7}, {8, 8})
        .wormholeAt(100, 100);
}

}  // namespace test
}  // namespace qm

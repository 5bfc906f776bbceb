#pragma once
// The one record of every game quantity, and the constant table of levels.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/sound_handle.h"

namespace qm {

// A room of the world grid: column 0 to 20, row 0 to 10 (21, 11 or -1 until the next wrap).
struct Room {
    std::int32_t column = 0;
    std::int32_t row = 0;
    bool operator==(const Room&) const = default;
};

// Every field starts at 0 and the record is never re-created: what a level
// start does not set carries over to the next level on purpose.
struct GameState {
    // --- level ---------------------------------------------------------------
    std::int32_t level = 0;
    std::int32_t sunStepPeriod = 0;

    // --- player --------------------------------------------------------------
    std::int32_t playerX = 0;
    std::int32_t playerY = 0;
    std::int32_t playerRoomX = 0;
    std::int32_t playerRoomY = 0;

    // --- sun -----------------------------------------------------------------
    std::int32_t sunRoomX = 0;
    std::int32_t sunRoomY = 0;
    std::int32_t sunX = 0;
    std::int32_t sunY = 0;
    std::int32_t sunStepCounter = 0;
    std::int32_t sunContact = 0;
    std::int32_t sunHeadingSet = 0;
    std::int32_t sunHeading = 0;
    std::int32_t sunLegSteps = 0;
    std::int32_t sunLegSet = 0;
    std::int32_t sunLegLength = 0;
    SoundHandle sunSound = 0;

    // --- countdown -----------------------------------------------------------
    std::int32_t timeLeft = 0;
    std::int32_t timeTick = 0;

    // --- scanner and wormholes -----------------------------------------------
    std::int32_t scannerPresent = 0;
    std::int32_t scanEnabled = 0;
    std::array<Room, 3> scannerRooms{};
    std::int32_t scannerX = 0;
    std::int32_t scannerY = 0;
    Room wormholeRoomA{};
    Room wormholeRoomB{};
    std::int32_t wormholeX = 0;
    std::int32_t wormholeY = 0;

    // --- wormhole exit cue ---------------------------------------------------
    // Armed by every jump, played 20 frames after the last one.
    std::int32_t exitCuePending = 0;
    std::int32_t exitCueFrames = 0;

    // --- working values of single frame steps --------------------------------
    std::int32_t starX = 0;
    std::int32_t starY = 0;
    std::int32_t starCount = 0;
    std::string keyText;
    std::int32_t pollCount = 0;
};

// The room the player stands in, as one value to compare.
constexpr Room playerRoom(const GameState& s) { return Room{s.playerRoomX, s.playerRoomY}; }
// The room the sun stands in, as one value to compare.
constexpr Room sunRoom(const GameState& s) { return Room{s.sunRoomX, s.sunRoomY}; }

// A level's banner line and how many frames the sun waits between its steps.
struct LevelRow {
    std::string_view banner;
    std::int32_t sunStepPeriod;
};

// The level number that means the sixth level is behind the player.
inline constexpr std::int32_t victoryLevel = 7;

// Rows for levels 1 to 6; level 7 has no row and means victory.
inline constexpr std::array<LevelRow, 6> LevelTable{{
    {"LEVEL 1", 8},
    {"LEVEL 2", 7},
    {"LEVEL 3", 6},
    {"LEVEL 4", 5},
    {"LEVEL 5", 4},
    {"LEVEL 6 FINAL LEVEL", 3},
}};

// The row of a level from 1 to 6.
constexpr const LevelRow& levelRow(std::int32_t level) { return LevelTable[static_cast<std::size_t>(level - 1)]; }

}  // namespace qm

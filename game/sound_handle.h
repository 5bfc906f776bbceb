#pragma once
// The name of an open sound, shared by the game and the presentation layer.

#include <cstdint>

namespace qm {

// A whole number naming an open sound; 0 names none, and every sound operation ignores it.
using SoundHandle = std::int32_t;

}  // namespace qm

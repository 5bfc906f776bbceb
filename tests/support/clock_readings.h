#pragma once
// Readings of the window's clock for a script: its pure parts take the time
// as a value, so a test names each moment by its milliseconds.

#include <chrono>

#include "present/redraw_pace.h"

namespace qm::test {

// The clock's reading `ms` milliseconds after its epoch.
inline RedrawPace::Clock::time_point clockAt(int ms) {
    return RedrawPace::Clock::time_point{} + std::chrono::milliseconds(ms);
}

}  // namespace qm::test

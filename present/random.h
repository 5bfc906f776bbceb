#pragma once
// The clock in ticks of 1/18.2 s and the 24-bit generator reseeded from it.

#include <cstdint>

namespace qm {

// The moment the clock counts from, taken once at start-up.
struct ClockReference {
    std::uint32_t startDayMs = 0;    // local time of day at the reference, whole seconds x 1000
    std::uint32_t startCounter = 0;  // the elapsed-ms counter at the same moment
};

// Seconds since local midnight, a whole number of ticks rounded to single precision.
double clockSeconds(const ClockReference& reference, std::uint32_t counterNow);

// The 24-bit generator the game's random numbers come from.
class Generator {
public:
    // The state before the first reseed.
    static constexpr std::uint32_t initialState = 327680;

    // Replaces bits 8 to 23 of the state from the seed's upper 32 bits; keeps the low byte.
    void reseedRandom(double seed);
    // Steps the generator; returns the new state / 2^24.
    float nextRandom();
    // reseedRandom(seed), nextRandom, times n in single precision, floored.
    int draw(int n, double seed);

    // The 24-bit state as it stands.
    std::uint32_t state() const { return state_; }
    // Sets the state, for a test that starts from a known one; bits above the 24th are dropped.
    void setState(std::uint32_t state) { state_ = state & 0xFFFFFFu; }

private:
    std::uint32_t state_ = initialState;
};

}  // namespace qm

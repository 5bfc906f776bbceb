#pragma once
// The clock in ticks of 1/18.2 s and the 24-bit generator reseeded from it.

#include <cstdint>

namespace qm {

struct ClockReference {
    std::uint32_t startDayMs = 0;    // local time of day at the reference, whole seconds x 1000
    std::uint32_t startCounter = 0;  // the elapsed-ms counter at the same moment
};

double clockSeconds(const ClockReference& reference, std::uint32_t counterNow);
// Seconds since local midnight, a whole number of ticks rounded to single precision.

class Generator {
public:
    static constexpr std::uint32_t initialState = 327680;

    void reseedRandom(double seed);
    // Replaces bits 8 to 23 of the state from the seed's upper 32 bits; keeps the low byte.
    float nextRandom();
    // Steps the generator; returns the new state / 2^24.
    int draw(int n, double seed);
    // reseedRandom(seed), nextRandom, times n in single precision, floored.

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state & 0xFFFFFFu; }

private:
    std::uint32_t state_ = initialState;
};

}  // namespace qm

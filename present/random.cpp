#include "present/random.h"

#include <bit>
#include <cmath>

namespace qm {

namespace {

constexpr std::uint32_t msPerDay = 86'400'000u;
constexpr double ticksPerSecond = 18.2;
constexpr std::uint32_t multiplier = 0xFD43FDu;
constexpr std::uint32_t increment = 0xC39EC3u;
constexpr std::uint32_t stateMask = 0xFFFFFFu;
constexpr float stateScale = 16777216.0f;  // 2^24

}  // namespace

double clockSeconds(const ClockReference& reference, std::uint32_t counterNow) {
    // Unsigned wrap on purpose: a counter that passes 2^32 still moves the day on.
    const std::uint32_t ms = (reference.startDayMs + (counterNow - reference.startCounter)) % msPerDay;
    const double seconds = static_cast<double>(ms) / 1000.0;
    // nearbyint under the default rounding mode gives halves to even.
    const double ticks = std::nearbyint(seconds * ticksPerSecond);
    const float rounded = static_cast<float>(ticks / ticksPerSecond);
    return static_cast<double>(rounded);
}

void Generator::reseedRandom(double seed) {
    const auto hi = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(seed) >> 32);
    const std::uint32_t mixed = hi ^ (hi >> 16);
    state_ = ((mixed & 0xFFFFu) << 8) | (state_ & 0xFFu);
}

float Generator::nextRandom() {
    state_ = (state_ * multiplier + increment) & stateMask;
    return static_cast<float>(state_) / stateScale;  // exact: a 24-bit integer over a power of two
}

int Generator::draw(int n, double seed) {
    reseedRandom(seed);
    const float r = nextRandom();
    // Kept on purpose: the product is rounded to single precision before the floor,
    // so a product just below the next whole number can reach it. volatile keeps
    // the compiler from carrying it in a wider register.
    volatile float product = r * static_cast<float>(n);
    return static_cast<int>(std::floor(product));
}

}  // namespace qm

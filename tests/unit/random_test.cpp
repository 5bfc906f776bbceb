#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>

#include "present/random.h"

namespace qm {
namespace {

constexpr std::uint32_t stateMask = 0xFFFFFF;

// A seed whose upper 32 bits are just the 16 bits S, so that reseedRandom writes
// S back into bits 8 to 23 unchanged: a tiny positive double.
double seedWritingBits(std::uint32_t bits) { return std::bit_cast<double>(static_cast<std::uint64_t>(bits) << 32); }

std::uint32_t middleBits(std::uint32_t state) { return (state >> 8) & 0xFFFF; }

// The state whose step leads to the given one, through the multiplier's inverse mod 2^24.
std::uint32_t stateBefore(std::uint32_t after) {
    std::uint32_t inverse = 0xFD43FD;
    for (int i = 0; i < 5; ++i) inverse *= 2 - 0xFD43FD * inverse;  // Newton: doubles the correct bits
    return ((after - 12820163u) * inverse) & stateMask;
}

// --- the clock ---------------------------------------------------------------

TEST(ClockSeconds, MidnightReadsZero) {
    EXPECT_EQ(clockSeconds({0, 0}, 0), 0.0);
    EXPECT_EQ(clockSeconds({0, 5000}, 5000), 0.0);
}

TEST(ClockSeconds, JustBeforeTheWrapReadsTheNextTickAndThenZero) {
    const ClockReference lateEvening{86'399'000, 1000};
    EXPECT_EQ(clockSeconds(lateEvening, 1000 + 999), 86400.0);  // 86 399.999 s, rounded up to the next tick
    EXPECT_EQ(clockSeconds(lateEvening, 1000 + 1000), 0.0);     // the count wraps to midnight
    EXPECT_EQ(clockSeconds(lateEvening, 1000 + 1001), 0.0);     // 1 ms past midnight is still tick 0
}

TEST(ClockSeconds, HalvesOfATickGoToTheEvenTick) {
    // 2.5 s is 45.5 ticks and 7.5 s is 136.5 ticks: even ticks 46 and 136.
    EXPECT_GT(clockSeconds({2500, 0}, 0), 2.5);
    EXPECT_LT(clockSeconds({2500, 0}, 0), 2.56);
    EXPECT_LT(clockSeconds({7500, 0}, 0), 7.5);
    EXPECT_GT(clockSeconds({7500, 0}, 0), 7.44);
}

TEST(ClockSeconds, EveryReadingIsAWholeTickInSinglePrecision) {
    for (std::uint32_t ms = 0; ms < 86'400'000; ms += 999'983) {
        const double seconds = clockSeconds({ms, 0}, 0);
        EXPECT_EQ(seconds, static_cast<double>(static_cast<float>(seconds))) << ms;
        const double ticks = std::nearbyint(seconds * 18.2);
        EXPECT_EQ(seconds, static_cast<double>(static_cast<float>(ticks / 18.2))) << ms;
        EXPECT_NEAR(seconds, ms / 1000.0, 0.0275 + 0.004) << ms;  // half a tick, plus float rounding
    }
}

TEST(ClockSeconds, FollowsTheCounterAcrossItsUnsignedWrap) {
    // The counter passes 2^32 after 0xFF00 -> 0x100: 512 ms have gone by.
    EXPECT_EQ(clockSeconds({1000, 0xFFFFFF00u}, 0x100u), clockSeconds({1512, 0}, 0));
    // A day plus 1.512 s later reads the same as 1.512 s.
    EXPECT_EQ(clockSeconds({1000, 0}, 86'400'512u), clockSeconds({1512, 0}, 0));
    // The sum itself wraps at 2^32 before the day is taken: 4 294 967 295 ms is 61 367.295 s into a day.
    EXPECT_EQ(clockSeconds({0, 0}, 0xFFFFFFFFu), clockSeconds({61'367'295, 0}, 0));
}

// --- the generator -------------------------------------------------------------

TEST(Generator, FirstDrawStartsFromLowByteZero) {
    Generator generator;
    EXPECT_EQ(generator.state(), 327680u);
    // Noon: 43 200.0 s; its upper 32 bits 0x40E51800 give S = 0x58E5.
    generator.reseedRandom(43200.0);
    EXPECT_EQ(generator.state(), 0x58E500u);
    // (0x58E5 x 256 x 16598013 + 12820163) mod 2^24
    generator.setState(327680);
    EXPECT_EQ(generator.draw(4, 43200.0), 2);
    EXPECT_EQ(generator.state(), 9236419u);
}

TEST(Generator, ReseedKeepsTheLowByte) {
    struct Case {
        std::uint32_t before;
        double seed;
        std::uint32_t after;
    };
    const Case cases[] = {
        {0xABCDEF, 0.0, 0x0000EF},      // midnight clears bits 8 to 23
        {0xABCDEF, 1.0, 0x3FF0EF},      // hi 0x3FF00000: its high half folded onto 0x0000 gives 0x3FF0
        {0x000012, 43200.0, 0x58E512},  // hi 0x40E51800: 0x1800 xor 0x40E5 = 0x58E5
        {0xFFFFFF, -0.0, 0x8000FF},     // the sign bit comes down to bit 15 of S
    };
    for (const Case& c : cases) {
        Generator generator;
        generator.setState(c.before);
        generator.reseedRandom(c.seed);
        EXPECT_EQ(generator.state(), c.after) << c.seed;
    }
}

TEST(Generator, SeedsDifferingOnlyInTheLowestThreeFloatBitsAreTheSame) {
    const float base = 1234.5f;
    const auto bits = std::bit_cast<std::uint32_t>(base);
    Generator a;
    Generator b;
    a.reseedRandom(static_cast<double>(base));
    b.reseedRandom(static_cast<double>(std::bit_cast<float>(bits + 7)));
    EXPECT_EQ(a.state(), b.state());
    b.reseedRandom(static_cast<double>(std::bit_cast<float>(bits + 8)));
    EXPECT_NE(a.state(), b.state());
}

TEST(Generator, TheDrawAfter256InOneTickRepeatsTheFirst) {
    for (int n : {4, 11, 21, 200, 300, 600}) {
        Generator generator;
        const double tick = 30000.0;
        std::set<std::uint32_t> states;
        const int first = generator.draw(n, tick);
        const std::uint32_t firstState = generator.state();
        states.insert(firstState);
        for (int i = 1; i < 256; ++i) {
            generator.draw(n, tick);
            states.insert(generator.state());
        }
        EXPECT_EQ(states.size(), 256u) << "each of the 256 draws comes from its own state";
        EXPECT_EQ(generator.draw(n, tick), first) << n;
        EXPECT_EQ(generator.state(), firstState) << n;
    }
}

TEST(Generator, LowByteRunsItsOwnCycleThroughAll256Values) {
    Generator generator;
    std::set<std::uint32_t> seen;
    std::uint32_t expected = 0;
    for (int i = 0; i < 256; ++i) {
        // A different clock reading for every draw: the low byte ignores it.
        generator.draw(21, 1000.0 + 0.25 * i);
        expected = (253 * expected + 195) % 256;
        ASSERT_EQ(generator.state() & 0xFF, expected) << i;
        seen.insert(expected);
    }
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(generator.state() & 0xFF, 0u) << "back to the starting byte after 256 draws";
}

TEST(Generator, DrawOfFourIsTheNewStateShiftedBy22) {
    Generator generator;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        generator.setState(i * 3361u);
        const int value = generator.draw(4, 40000.0 + i * 0.0549);
        ASSERT_EQ(static_cast<std::uint32_t>(value), generator.state() >> 22) << i;
    }
}

TEST(Generator, NextRandomIsTheNewStateOver2To24) {
    Generator generator;
    generator.setState(stateBefore(0));
    EXPECT_EQ(generator.nextRandom(), 0.0f);
    EXPECT_EQ(generator.state(), 0u);
    // The largest value, still below 1.
    generator.setState(stateBefore(stateMask));
    const float largest = generator.nextRandom();
    EXPECT_EQ(generator.state(), stateMask);
    EXPECT_EQ(largest, 1.0f - 1.0f / 16777216.0f);
    EXPECT_LT(largest, 1.0f);
    // The step from 0 is the increment alone.
    generator.setState(0);
    EXPECT_EQ(generator.nextRandom(), 12820163.0f / 16777216.0f);
    EXPECT_EQ(generator.state(), 12820163u);
}

// Every new state once: the step is a bijection of the 2^24 states, and the
// seed that writes back a state's own bits 8 to 23 makes draw step from it.
TEST(Generator, RoundedProductsReachTheNextWholeNumberForExactlyTheseStates) {
    struct Case {
        int n;
        int reachingNext;
    };
    const Case cases[] = {{4, 0}, {11, 4}, {21, 0}, {200, 74}, {300, 108}, {600, 217}};
    for (const Case& c : cases) {
        Generator generator;
        int reachingNext = 0;
        int otherwiseWrong = 0;
        for (std::uint32_t before = 0; before <= stateMask; ++before) {
            generator.setState(before);
            const int value = generator.draw(c.n, seedWritingBits(middleBits(before)));
            const auto exact = static_cast<int>((static_cast<std::uint64_t>(generator.state()) * c.n) >> 24);
            if (value == exact + 1 && value < c.n) {
                ++reachingNext;
            } else if (value != exact) {
                ++otherwiseWrong;
            }
        }
        EXPECT_EQ(reachingNext, c.reachingNext) << "n = " << c.n;
        EXPECT_EQ(otherwiseWrong, 0) << "n = " << c.n;
    }
}

TEST(Generator, ProductJustBelow38ReachesIt) {
    // 1062557 x 600 / 2^24 = 37.9999995..., 38 once rounded to single precision;
    // 1062556 gives 37.99996..., too far below 38 to reach it.
    struct Case {
        std::uint32_t newState;
        int value;
    };
    for (const Case c : {Case{1062557, 38}, Case{1062556, 37}}) {
        const std::uint32_t before = stateBefore(c.newState);
        Generator generator;
        generator.setState(before);
        EXPECT_EQ(generator.draw(600, seedWritingBits(middleBits(before))), c.value) << c.newState;
        EXPECT_EQ(generator.state(), c.newState);
    }
}

}  // namespace
}  // namespace qm

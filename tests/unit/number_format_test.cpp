/*
 * Pins the exact text formatNumber gives for float values, one table of value and expected string
 * per rule. Each test passes its table to expectAll, which compares whole strings, so the space in
 * front of a non-negative number, the missing zero before the point and the two-digit exponent all
 * count. The tables share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "present/number_format.h"

namespace qm {
namespace {

struct FormatCase {
    float value;
    const char* text;
};

// The check is an EXPECT, so one wrong row does not hide the rows after it, and the value in the
// message tells which row failed.
void expectAll(std::initializer_list<FormatCase> cases) {
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.text) << "value " << static_cast<double>(c.value);
    }
}

TEST(FormatNumber, ReferenceTable) {
    expectAll({
        {300.0f, " 300"},
        {0.0f, " 0"},
        {20.0f, " 20"},
        {-1.0f, "-1"},
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {1234567.0f, " 1234567"},
        {12345678.0f, " 1.234568E+07"},
        {0.00001f, " .00001"},
        {0.00000001f, " 1E-08"},
    });
}

// -0.0f compares equal to 0.0f but has its sign bit set, so a sign taken from that bit would give
// "-0" here.
TEST(FormatNumber, ZeroOfEitherSignIsSpaceAndZero) { expectAll({{0.0f, " 0"}, {-0.0f, " 0"}}); }

TEST(FormatNumber, WidenedFloatsRoundToSevenDigits) {
    // 0.1f widens to 0.100000001490116..., 1/3 to 0.3333333432674407...
    expectAll({
        {0.1f, " .1"},
        {-0.1f, "-.1"},
        {1.0f / 3.0f, " .3333333"},
        {2.0f / 3.0f, " .6666667"},
        {3.14159265f, " 3.141593"},
        {16777217.0f, " 1.677722E+07"},  // not representable: 16777216
        {9999999.0f, " 9999999"},
        {-9999999.0f, "-9999999"},
        {0.9999999f, " .9999999"},
    });
}

TEST(FormatNumber, RoundingCarriesIntoTheExponent) {
    // each widens to just below its power of ten: 0.01f is 0.0099999997765...,
    // which the seven digits round up to 1.000000E-02
    expectAll({
        {0.01f, " .01"},
        {-0.01f, "-.01"},
        {0.000001f, " .000001"},
        {0.0001f, " .0001"},
        {1e11f, " 1E+11"},
        {1e-9f, " 1E-09"},
    });
}

// The switch comes at exponent 7: 9999999 still prints in full, 10000000 does not. Trailing zeros
// of the mantissa go, so 1.000000E+30 becomes 1E+30.
TEST(FormatNumber, ScientificFromSevenDigitsBeforeThePoint) {
    expectAll({
        {10000000.0f, " 1E+07"},
        {-12345678.0f, "-1.234568E+07"},
        {1e30f, " 1E+30"},
        {-2.5e12f, "-2.5E+12"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
    });
}

// Size alone does not decide: 0.0000001 stays fixed at -7 - 1 = -8, while the far larger
// 0.01234567 turns scientific at -2 - 7 = -9.
TEST(FormatNumber, SmallValuesTurnScientificPastEightDecimals) {
    // fixed while exponent - significant digits >= -8
    expectAll({
        {0.0000001f, " .0000001"},   // e = -7, d = 1
        {0.00000012f, " 1.2E-07"},   // e = -7, d = 2: -9
        {0.0000012f, " .0000012"},   // e = -6, d = 2: -8
        {0.00000123f, " 1.23E-06"},  // e = -6, d = 3: -9
        {-0.00000001f, "-1E-08"},
        {-0.0000001f, "-.0000001"},
        {0.01234567f, " 1.234567E-02"},  // e = -2, d = 7: -9
        {1e-45f, " 1.401298E-45"},       // the smallest denormal
    });
}

// Only zeros after the point may be dropped; those of 300 or 1000000 carry the magnitude and must
// stay.
TEST(FormatNumber, IntegersShowNoPoint) {
    expectAll({{1.0f, " 1"}, {-300.0f, "-300"}, {100.0f, " 100"}, {1000000.0f, " 1000000"}, {-21.0f, "-21"}});
}

// 123.4567 spends the seven digits as three before the point and four after.
TEST(FormatNumber, FractionsWithWholePart) {
    expectAll({{1.5f, " 1.5"}, {-12.75f, "-12.75"}, {123.4567f, " 123.4567"}, {-1.25f, "-1.25"}});
}

}  // namespace
}  // namespace qm

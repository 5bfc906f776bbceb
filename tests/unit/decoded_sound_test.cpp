// The arithmetic of a decoded sound's samples, apart from the decoder: the
// length limit, the rounding of the decoder's values, the steps of the rate
// conversion and the split into channels.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "present/decoded_sound.h"

namespace qm {
namespace {

TEST(DecodedSound, ConvertedLengthsRoundUp) {
    struct Case {
        std::uint64_t frames, from, to, converted;
    };
    for (const Case& c : {Case{4410, 22050, 44100, 8820}, Case{9600, 48000, 44100, 8820}, Case{1, 48000, 44100, 1},
                          Case{12, 1, 44100, 529200}, Case{0, 22050, 44100, 0}, Case{7, 3, 1, 3},
                          Case{maxSoundFrames, 4294967295u, 44100, 272},
                          Case{maxSoundFrames, 1, 4294967295u, maxSoundFrames * 4294967295u}})
        EXPECT_EQ(convertedFrames(c.frames, c.from, c.to), c.converted) << c.frames << " frames " << c.from << " Hz";
}

// 600 s at 44 100 Hz, whether before the conversion or after it.
TEST(DecodedSound, TheFrameLimitKeepsBothTheStreamAndItsConversionWithin600Seconds) {
    struct Case {
        std::uint32_t rate;
        std::uint64_t limit;
    };
    for (const Case& c : {Case{1, 600}, Case{7, 4200}, Case{1079, 647400}, Case{1080, 648000}, Case{8000, 4'800'000},
                          Case{44099, 26'459'400}, Case{44100, maxSoundFrames}, Case{48000, maxSoundFrames},
                          Case{4294967295u, maxSoundFrames}, Case{0, 0}}) {
        EXPECT_EQ(frameLimitFor(c.rate), c.limit) << c.rate << " Hz";
        if (c.rate != 0) {
            EXPECT_LE(convertedFrames(c.limit, c.rate, soundRate), maxSoundFrames) << c.rate << " Hz";
        }
    }
    EXPECT_EQ(maxSoundFrames, 600u * 44100u);
}

// value x 32768 to the nearest whole sample, halves to the even one, clamped
// to 16 bits: the samples stb_vorbis's own conversion gives.
TEST(DecodedSound, ValuesRoundToTheNearestSampleHalvesToEvenAndClampAtFullScale) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        std::int16_t sample;
    };
    for (const Case& c : {Case{0.0f, 0},
                          Case{0.25f, 8192},
                          Case{-0.5f, -16384},
                          Case{0.1f, 3277},
                          Case{-0.1f, -3277},
                          Case{0.5f / 32768, 0},
                          Case{1.5f / 32768, 2},
                          Case{2.5f / 32768, 2},
                          Case{-1.5f / 32768, -2},
                          Case{32767.0f / 32768, 32767},
                          Case{32767.5f / 32768, 32767},
                          Case{1.0f, 32767},
                          Case{-1.0f, -32768},
                          Case{-32767.5f / 32768, -32768},
                          Case{2.0f, 32767},
                          Case{-7.5f, -32768},
                          Case{1e30f, 32767},
                          Case{infinity, 32767},
                          Case{-infinity, -32768},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(toSample(c.value), c.sample) << c.value;
}

TEST(DecodedSound, RatesStepDownToTheSoundRateAtMostEightTimesAPass) {
    struct Case {
        std::uint32_t rate, next;
    };
    for (const Case& c : {Case{1, 44100}, Case{22050, 44100}, Case{44100, 44100}, Case{48000, 44100},
                          Case{352800, 44100}, Case{352801, 352800}, Case{882000, 352800}, Case{2822400, 352800},
                          Case{2822401, 2822400}, Case{4294967295u, 1445068800u}})
        EXPECT_EQ(nextRateDown(c.rate), c.next) << c.rate << " Hz";
    // From every rate, each pass lands on 44 100 Hz times a power of 8 at
    // most 8 times lower, and a few passes reach 44 100 Hz.
    for (const std::uint32_t start : {96000u, 384001u, 1000000u, 4000000000u, 4294967295u}) {
        std::uint32_t rate = start;
        int passes = 0;
        while (rate != soundRate && passes < 10) {
            const std::uint32_t next = nextRateDown(rate);
            EXPECT_LT(next, rate) << start;
            EXPECT_LE(std::uint64_t{rate}, std::uint64_t{next} * maxStepDown) << start;
            EXPECT_EQ(next % soundRate, 0u) << start;
            rate = next;
            ++passes;
        }
        EXPECT_EQ(rate, soundRate) << start;
        EXPECT_LE(passes, 6) << start;
    }
}

TEST(DecodedSound, InterleavedFramesSplitIntoOneBufferPerChannel) {
    const std::vector<std::int16_t> stereo{1, -1, 2, -2, 3, -3, 4};  // three whole frames, then half of one
    const DecodedSound split = splitChannels(stereo, 2);
    ASSERT_EQ(split.channels.size(), 2u);
    EXPECT_EQ(split.channels[0], (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_EQ(split.channels[1], (std::vector<std::int16_t>{-1, -2, -3}));
    const DecodedSound mono = splitChannels(stereo, 1);
    ASSERT_EQ(mono.channels.size(), 1u);
    EXPECT_EQ(mono.channels[0], stereo);
    EXPECT_TRUE(splitChannels(stereo, 0).channels.empty());
    const DecodedSound none = splitChannels({}, 2);
    ASSERT_EQ(none.channels.size(), 2u);
    EXPECT_TRUE(none.channels[0].empty() && none.channels[1].empty());
}

}  // namespace
}  // namespace qm

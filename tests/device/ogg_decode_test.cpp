// Decoding the project's own fixtures (tools/make_test_sounds.sh); run in tests/device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "present/devices/ogg_decode.h"
#include "present/ogg_checks.h"
#include "support/tone_fixture.h"

namespace qm {
namespace {

using test::withLastPageUnmarked;

std::string fixture(const std::string& name) { return "fixtures/" + name; }

std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
    std::vector<std::uint8_t> bytes = readWholeFile(fixture(name));
    EXPECT_FALSE(bytes.empty()) << name << ": run the tests in tests/device";
    return bytes;
}

// Frames after the conversion to 44 100 Hz: ceil(frames * 44100 / rate).
std::uint64_t convertedLength(std::uint64_t frames, std::uint64_t rate) { return (frames * 44100 + rate - 1) / rate; }

double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

int zeroCrossings(const std::vector<std::int16_t>& samples) {
    int count = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) count += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
    return count;
}

// The lag, within +-maxLag samples, at which a window of the samples best matches
// a sine of this frequency starting at phase 0 at sample `phaseZero`.
int bestLag(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to, double hz, double phaseZero,
            int maxLag) {
    int best = 0;
    double bestScore = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double score = 0;
        for (std::size_t i = from; i < to; ++i)
            score += samples[i] * std::sin(2 * std::numbers::pi * hz * (double(i) - phaseZero - lag) / 44100.0);
        if (score > bestScore) bestScore = score, best = lag;
    }
    return best;
}

// How far the samples stray from the fixtures' vol 0.5 sine starting at phase 0.
double largestError(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to, double hz) {
    double largest = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double ideal = 0.5 * 32767 * std::sin(2 * std::numbers::pi * hz * double(i) / 44100.0);
        largest = std::max(largest, std::abs(samples[i] - ideal));
    }
    return largest;
}

struct ToneCase {
    const char* file;
    std::size_t channels;
    std::uint64_t sourceFrames;
    std::uint64_t sourceRate;
    std::vector<double> hz;  // per channel
};

class DecodeTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(DecodeTone, KeepsLengthPitchAndLevelThroughTheConversion) {
    const ToneCase& tone = GetParam();
    const DecodedSound sound = decodeOggFile(fixture(tone.file));
    ASSERT_EQ(sound.channels.size(), tone.channels);
    for (std::size_t c = 0; c < tone.channels; ++c) {
        const auto& samples = sound.channels[c];
        EXPECT_EQ(samples.size(), convertedLength(tone.sourceFrames, tone.sourceRate)) << "channel " << c;
        const double seconds = double(tone.sourceFrames) / double(tone.sourceRate);
        EXPECT_NEAR(zeroCrossings(samples), 2 * tone.hz[c] * seconds, 3) << "pitch of channel " << c;
        // vol 0.5 sine: RMS 0.5 / sqrt 2 of full scale.
        EXPECT_NEAR(rms(samples, 0, samples.size()), 0.5 / std::sqrt(2.0) * 32767, 1200) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeTone,
                         ::testing::Values(ToneCase{"tone_22050_mono.ogg", 1, 4410, 22050, {440}},
                                           ToneCase{"long_22050_mono.ogg", 1, 22050, 22050, {330}},
                                           ToneCase{"tone_48000_stereo.ogg", 2, 9600, 48000, {440, 660}},
                                           ToneCase{"slow_1_mono.ogg", 1, 12, 1, {0.25}},
                                           ToneCase{"tone_882000_mono.ogg", 1, 8820, 882000, {8800}}));

// Nothing is lost at either end: the resampler's leading zeros are skipped
// (the tone starts on time) and its tail is flushed (the tone ends on time).
TEST(DecodeOgg, ConvertedToneStartsAndEndsOnTime) {
    for (const char* file : {"tone_22050_mono.ogg", "tone_48000_stereo.ogg"}) {
        const DecodedSound sound = decodeOggFile(fixture(file));
        ASSERT_FALSE(sound.channels.empty()) << file;
        const auto& samples = sound.channels[0];
        ASSERT_EQ(samples.size(), 8820u) << file;
        EXPECT_EQ(bestLag(samples, 0, 400, 440, 0, 20), 0) << file << " start";
        EXPECT_EQ(bestLag(samples, 8420, 8820, 440, 0, 20), 0) << file << " end";
        // The very first and last samples are the tone's, not the resampler's zeros.
        EXPECT_LT(largestError(samples, 0, 16, 440), 1500) << file << " start";
        EXPECT_LT(largestError(samples, 8804, 8820, 440), 1500) << file << " end";
    }
}

TEST(DecodeOgg, StereoKeepsLeftAndRightApart) {
    const DecodedSound sound = decodeOggFile(fixture("sides_44100_stereo.ogg"));
    ASSERT_EQ(sound.channels.size(), 2u);
    const auto& left = sound.channels[0];
    const auto& right = sound.channels[1];
    ASSERT_EQ(left.size(), 17640u);
    ASSERT_EQ(right.size(), 17640u);
    // Left sounds in the first 0.2 s, right in the second; skip the edges of the halves.
    EXPECT_GT(rms(left, 500, 8000), 10000);
    EXPECT_LT(rms(left, 9500, 17000), 300);
    EXPECT_LT(rms(right, 500, 8000), 300);
    EXPECT_GT(rms(right, 9500, 17000), 10000);
}

TEST(DecodeOgg, UnusableFilesGiveNothing) {
    for (const char* name :
         {"fixtures/three_channels.ogg", "fixtures/empty.ogg", "fixtures/truncated.ogg", "fixtures/random.bin",
          "fixtures/random_after_oggs.ogg", "fixtures/no_such_file.ogg", "fixtures", ""}) {
        EXPECT_TRUE(decodeOggFile(name).channels.empty()) << '"' << name << '"';
    }
}

TEST(DecodeOgg, BytesWithoutTheOggMarkGiveNothing) {
    std::vector<std::uint8_t> bytes = fixtureBytes("tone_22050_mono.ogg");
    ASSERT_EQ(decodeOggBytes(bytes).channels.size(), 1u);
    bytes[0] = 'o';
    EXPECT_TRUE(decodeOggBytes(bytes).channels.empty());
    const std::uint8_t mark[] = {'O', 'g', 'g'};
    EXPECT_TRUE(decodeOggBytes(mark).channels.empty());
    EXPECT_TRUE(decodeOggBytes({}).channels.empty());
}

// The identification header of these files starts right after the first page's
// 28-byte header: 0x01 "vorbis", version, channels, then the rate at byte 40.
std::vector<std::uint8_t> withRate(std::vector<std::uint8_t> bytes, std::uint32_t rate) {
    EXPECT_EQ(std::string(bytes.begin() + 29, bytes.begin() + 35), "vorbis");
    for (int i = 0; i < 4; ++i) bytes[40 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
    return bytes;
}

// Any rate a stream states plays, converted to its own length at 44 100 Hz,
// down to the few frames a stream of billions of frames a second leaves; only
// the length limit refuses a rate: 4410 frames at 7 Hz would last 630 s.
TEST(DecodeOgg, EveryRateWithinTheLengthLimitPlays) {
    const std::vector<std::uint8_t> original = fixtureBytes("tone_22050_mono.ogg");
    for (const std::uint32_t rate : {32000u, 1000u, 999u, 384001u, 1000000u, 4000000000u, 4294967295u}) {
        const DecodedSound sound = decodeOggBytes(withRate(original, rate));
        ASSERT_EQ(sound.channels.size(), 1u) << rate << " Hz";
        EXPECT_EQ(sound.channels[0].size(), convertedLength(4410, rate)) << rate << " Hz";
    }
    for (const std::uint32_t rate : {7u, 1u, 0u}) {
        EXPECT_TRUE(decodeOggBytes(withRate(original, rate)).channels.empty()) << rate << " Hz";
    }
}

// What the header checks refuse (present/ogg_checks.h, tested with the unit
// tests) never reaches stb_vorbis: a comment count past the header's end
// would make its clean-up free pointers it never set, a crash, not a refusal.
TEST(DecodeOgg, FilesTheHeaderChecksRefuseGiveNothing) {
    std::vector<std::uint8_t> bytes = fixtureBytes("tone_22050_mono.ogg");
    ASSERT_TRUE(headersAreSound(bytes));
    test::put32(bytes, test::toneCommentLayout(bytes).count, 0x40000000u);
    ASSERT_FALSE(headersAreSound(bytes));
    EXPECT_TRUE(decodeOggBytes(bytes).channels.empty());
}

// Whatever follows the page marked last is not the sound's: a second stream
// chained on, or junk. stb_vorbis would go on decoding it as more of the same
// stream, and a last page that cuts its frame short leaves it in a state it
// then shifts a negative length from (kept in tests/fuzz/regressions/).
TEST(DecodeOgg, BytesAfterTheLastPageAreLeftOut) {
    const std::vector<std::uint8_t> original = fixtureBytes("tone_22050_mono.ogg");
    const DecodedSound alone = decodeOggBytes(original);
    ASSERT_EQ(alone.channels.size(), 1u);
    const std::vector<std::uint8_t> junk = fixtureBytes("random.bin");
    for (const auto& tail : {original, junk, std::vector<std::uint8_t>(original.begin(), original.begin() + 100)}) {
        std::vector<std::uint8_t> bytes = original;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        EXPECT_EQ(decodeOggBytes(bytes).channels, alone.channels) << tail.size() << " bytes after the last page";
    }
}

TEST(DecodeOgg, AStreamWithoutALastPagePlaysUncut) {
    const std::vector<std::uint8_t> tone = fixtureBytes("tone_22050_mono.ogg");
    const std::size_t frames = decodeOggBytes(tone).channels.at(0).size();
    // The last page's sample count no longer cuts the final frame short.
    EXPECT_GT(decodeOggBytes(withLastPageUnmarked(tone)).channels.at(0).size(), frames);
}

// 648 000 frames: within the limit at 8000 Hz; at 1079 Hz their conversion
// would pass maxSoundFrames, at 1080 Hz it lands on it exactly; at 1 Hz they
// would grow to 28.6 billion frames. At the highest rates they shrink to a
// handful, stepping down through the resampler without a pass over a filter
// as long as the ratio of the rates.
TEST(DecodeOgg, SoundsLongerThanTheLimitAreRefused) {
    const std::vector<std::uint8_t> original = fixtureBytes("silence_8000_81s.ogg");
    EXPECT_EQ(decodeOggBytes(original).channels.at(0).size(), convertedLength(648000, 8000));
    EXPECT_EQ(decodeOggBytes(withRate(original, 1080)).channels.at(0).size(), maxSoundFrames);
    EXPECT_TRUE(decodeOggBytes(withRate(original, 1079)).channels.empty());
    EXPECT_TRUE(decodeOggBytes(withRate(original, 1)).channels.empty());
    for (const std::uint32_t rate : {4000000000u, 4294967295u}) {
        EXPECT_EQ(decodeOggBytes(withRate(original, rate)).channels.at(0).size(), convertedLength(648000, rate))
            << rate << " Hz";
    }
}

TEST(ReadWholeFile, GivesEveryByteOrNothing) {
    EXPECT_EQ(readWholeFile("fixtures/random.bin").size(), 4096u);
    EXPECT_TRUE(readWholeFile("fixtures/empty.ogg").empty());
    EXPECT_TRUE(readWholeFile("fixtures/no_such_file.ogg").empty());
    EXPECT_TRUE(readWholeFile("fixtures").empty());
    EXPECT_TRUE(readWholeFile("").empty());
    // The name is taken as given, not up to a NUL or past its end.
    const std::string padded = "fixtures/random.binXYZ";
    EXPECT_EQ(readWholeFile(std::string_view(padded).substr(0, 19)).size(), 4096u);
}

}  // namespace
}  // namespace qm

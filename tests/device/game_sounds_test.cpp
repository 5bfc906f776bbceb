// The game's own four cues in sounds/ (tools/make_sounds.sh), decoded as the
// game decodes them; run in tests/device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "present/devices/ogg_decode.h"

namespace qm {
namespace {

std::vector<std::int16_t> cueSamples(const std::string& name) {
    const DecodedSound sound = decodeOggFile("../../sounds/" + name);
    EXPECT_EQ(sound.channels.size(), 1u) << name << ": run the tests in tests/device";
    return sound.channels.empty() ? std::vector<std::int16_t>{} : sound.channels[0];
}

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (const std::int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

double rmsOf(const std::vector<std::int16_t>& samples) {
    double sum = 0;
    for (const std::int16_t s : samples) sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

// The largest step between neighbouring samples, and where it lies.
std::size_t largestStepAt(const std::vector<std::int16_t>& samples) {
    std::size_t at = 1;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (std::abs(samples[i] - samples[i - 1]) > std::abs(samples[at] - samples[at - 1])) at = i;
    return at;
}

struct Cue {
    const char* file;
    double highestHz;  // the highest frequency the cue is made of (tools/make_sounds.sh)
};

// sun: partials up to 177 Hz; incl: sines up to E7; wh and ewh: noise through a 200-5000 Hz band.
const Cue gameCues[] = {{"sun.ogg", 177}, {"incl.ogg", 2637.02}, {"wh.ogg", 5000}, {"ewh.ogg", 5000}};

// A click is a step no frequency of the cue explains. A sound made of
// frequencies up to f that never passes a peak A changes by at most 2 pi f A
// per second (Bernstein's inequality), so by at most 2 pi f A / 44100 from one
// sample to the next; 10 % more allows for the notes' envelopes and the
// encoder's error. A note that starts at full height steps by up to its height.
TEST(GameSounds, NoStepLargerThanTheCuesOwnFrequenciesExplain) {
    for (const Cue& cue : gameCues) {
        const std::vector<std::int16_t> samples = cueSamples(cue.file);
        ASSERT_GT(samples.size(), 1u) << cue.file;
        const double bound = 1.1 * 2 * std::numbers::pi * cue.highestHz * peakOf(samples) / soundRate;
        const std::size_t at = largestStepAt(samples);
        EXPECT_LE(std::abs(samples[at] - samples[at - 1]), bound)
            << cue.file << ": a click at sample " << at << " (" << 1000.0 * double(at) / soundRate << " ms)";
    }
}

// Every cue starts and ends at silence: within 1/1024 of full scale, about -60 dB.
TEST(GameSounds, EveryCueStartsAndEndsAtSilence) {
    constexpr int silenceLimit = 32;
    for (const Cue& cue : gameCues) {
        const std::vector<std::int16_t> samples = cueSamples(cue.file);
        ASSERT_FALSE(samples.empty()) << cue.file;
        EXPECT_LE(std::abs(samples.front()), silenceLimit) << cue.file << " starts";
        EXPECT_LE(std::abs(samples.back()), silenceLimit) << cue.file << " ends";
    }
}

// The sun's hum repeats without a click: the bend from the last sample into
// the first is no sharper than any bend inside the sound.
TEST(GameSounds, SunLoopsWithoutAClick) {
    const std::vector<std::int16_t> s = cueSamples("sun.ogg");
    ASSERT_GT(s.size(), 2u);
    const std::size_t n = s.size();
    auto bend = [](int a, int b, int c) { return std::abs(a - 2 * b + c); };
    int inside = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) inside = std::max(inside, bend(s[i - 1], s[i], s[i + 1]));
    EXPECT_LE(bend(s[n - 2], s[n - 1], s[0]), inside);
    EXPECT_LE(bend(s[n - 1], s[0], s[1]), inside);
}

TEST(GameSounds, AllFourDecode) {
    for (const Cue& cue : gameCues) {
        const std::vector<std::int16_t> samples = cueSamples(cue.file);
        ASSERT_FALSE(samples.empty()) << cue.file;
        EXPECT_GT(rmsOf(samples), 1000) << cue.file;
    }
}

}  // namespace
}  // namespace qm

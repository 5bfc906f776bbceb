// Every input the decoder fuzzer (tools/fuzz.sh) ever tripped on, kept in
// tests/fuzz/regressions/ and decoded again here; run in tests/device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "present/devices/ogg_decode.h"

namespace qm {
namespace {

const std::filesystem::path regressionsFolder = "../fuzz/regressions";

std::vector<std::filesystem::path> regressionFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(regressionsFolder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// What the sound device relies on from any decoded file.
void expectUsableOrNothing(const DecodedSound& sound, const std::string& name) {
    if (sound.channels.empty()) return;
    ASSERT_LE(sound.channels.size(), 2u) << name;
    const std::size_t frames = sound.channels.front().size();
    EXPECT_GT(frames, 0u) << name;
    EXPECT_LE(frames, maxSoundFrames) << name;
    for (const auto& channel : sound.channels) EXPECT_EQ(channel.size(), frames) << name;
}

TEST(FuzzRegressions, EveryKeptInputDecodesToASoundOrToNothing) {
    const std::vector<std::filesystem::path> files = regressionFiles();
    ASSERT_FALSE(files.empty()) << "no inputs in " << regressionsFolder << ": run the tests in tests/device";
    for (const auto& file : files) {
        const std::vector<std::uint8_t> bytes = readWholeFile(file.string());
        ASSERT_FALSE(bytes.empty()) << file;
        expectUsableOrNothing(decodeOggBytes(bytes), file.string());
        expectUsableOrNothing(decodeOggFile(file.string()), file.string());
    }
}

// The damaged streams found so far that must silence their cue, not play noise.
// The other kept inputs are whole streams up to the page marked last, and play.
struct Refused {
    const char* name;
    const char* what;
    friend void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }
};

class FuzzRegressionRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(FuzzRegressionRefused, GivesNoChannels) {
    const std::filesystem::path file = regressionsFolder / GetParam().name;
    const std::vector<std::uint8_t> bytes = readWholeFile(file.string());
    ASSERT_FALSE(bytes.empty()) << file << ": run the tests in tests/device";
    EXPECT_TRUE(decodeOggBytes(bytes).channels.empty()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Kept, FuzzRegressionRefused,
    ::testing::Values(
        Refused{"sparse_codebook_leak.ogg", "a sparse codebook with a bad length, whose list stb_vorbis leaks"},
        Refused{"huge_codebook_slow.ogg", "a codebook of millions of entries in a 4 KB file"},
        Refused{"lattice_power_overflow.ogg", "a lattice codebook whose power of its dimensions overflows"},
        Refused{"get_window_after_a_break.ogg", "pages broken off by a stray byte, then a last page and more"},
        Refused{"short_codebook_long_codeword.ogg", "a codebook of a few entries with a 31-bit codeword"}),
    [](const ::testing::TestParamInfo<Refused>& param) {
        return std::filesystem::path(param.param.name).stem().string();
    });

// Its packets decode to values far beyond full scale, on which stb_vorbis's own
// conversion to shorts overflows an int. They must come out clamped to the
// ends of the range, not wrapped round to the other sign.
TEST(FuzzRegressions, ValuesBeyondFullScaleAreClamped) {
    const DecodedSound sound = decodeOggFile((regressionsFolder / "short_conversion_overflow.ogg").string());
    ASSERT_EQ(sound.channels.size(), 1u) << "run the tests in tests/device";
    const std::vector<std::int16_t>& samples = sound.channels[0];
    EXPECT_GT(std::count(samples.begin(), samples.end(), std::int16_t{32767}), 1000);
    EXPECT_GT(std::count(samples.begin(), samples.end(), std::int16_t{-32768}), 1000);
}

}  // namespace
}  // namespace qm

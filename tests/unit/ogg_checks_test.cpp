// The checks made on an Ogg Vorbis file before stb_vorbis sees it, on the
// decoder's fixtures (tests/device/fixtures, tools/make_test_sounds.sh) and
// patched copies of them; no decoder needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "present/ogg_checks.h"
#include "support/tone_fixture.h"

namespace qm {
namespace {

using test::toneLastPage;
using test::toneSecondPage;
using test::withLastPageUnmarked;

std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
    std::ifstream file(std::string(QM_SOURCE_DIR) + "/tests/device/fixtures/" + name, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::vector<std::uint8_t> withByteBeforeLastPage(std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.begin() + toneLastPage, 'x');
    return bytes;
}
std::vector<std::uint8_t> withLastPageEndingInAPacket(std::vector<std::uint8_t> bytes) {
    const std::size_t lastLacing = toneLastPage + 27 + 9;
    const std::size_t added = 255 - bytes[lastLacing];
    bytes[lastLacing] = 255;
    bytes.insert(bytes.end(), added, 0);  // the page stays whole
    return bytes;
}
std::vector<std::uint8_t> withSecondPageVersion1(std::vector<std::uint8_t> bytes) {
    bytes[toneSecondPage + 4] = 1;
    return bytes;
}

std::vector<std::uint8_t> followedBy(std::vector<std::uint8_t> bytes, const std::vector<std::uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// stb_vorbis is handed only whole pages that follow one another: past a break
// it would resynchronise on the next capture pattern, and past the last page it
// reads on, where a frame cut short by that page leaves it shifting a negative
// length (kept in tests/fuzz/regressions/get_window_*.ogg).
TEST(WholeStream, TakesWholePagesThroughTheLastOrNothing) {
    const std::vector<std::uint8_t> tone = fixtureBytes("tone_22050_mono.ogg");
    ASSERT_EQ(std::string(tone.begin() + toneLastPage, tone.begin() + toneLastPage + 4), "OggS");
    ASSERT_EQ(tone[toneLastPage + 5], 4);
    const std::vector<std::uint8_t> junk = fixtureBytes("random.bin");
    const std::vector<std::uint8_t> headers(tone.begin(), tone.begin() + toneLastPage);
    const std::vector<std::uint8_t> cutShort(tone.begin(), tone.end() - 1);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t taken;
    };
    for (const Case& c :
         {Case{"the stream", tone, tone.size()}, Case{"junk after the last page", followedBy(tone, junk), tone.size()},
          Case{"a second stream after it", followedBy(tone, tone), tone.size()},
          Case{"whole pages without a last one", headers, headers.size()},
          Case{"no last page, then junk", followedBy(withLastPageUnmarked(tone), junk), 0},
          Case{"a stray byte between pages", withByteBeforeLastPage(tone), 0},
          Case{"a last page cut short", cutShort, 0},
          Case{"a last page ending inside a packet", withLastPageEndingInAPacket(tone), 0},
          Case{"a page of another structure version", withSecondPageVersion1(tone), 0}, Case{"nothing", {}, 0}}) {
        const std::span<const std::uint8_t> taken = wholeStream(c.bytes);
        EXPECT_EQ(taken.size(), c.taken) << c.what;
        if (!taken.empty()) {
            EXPECT_EQ(taken.data(), c.bytes.data()) << c.what;
        }
    }
}

TEST(HeaderChecks, TheFixturesOfOneAndTwoChannelsPass) {
    for (const char* name : {"tone_22050_mono.ogg", "tone_48000_stereo.ogg", "sides_44100_stereo.ogg",
                             "slow_1_mono.ogg", "tone_882000_mono.ogg", "three_channels.ogg"})
        EXPECT_TRUE(headersAreSound(fixtureBytes(name))) << name;
    for (const char* name : {"truncated.ogg", "random.bin", "random_after_oggs.ogg"})
        EXPECT_FALSE(headersAreSound(fixtureBytes(name))) << name;
}

// The identification header of the tone is the first page's one packet, from
// byte 28: its block sizes are the low and high nibbles of byte 56, its framing bit byte 57.
TEST(HeaderChecks, BlockSizesMustBeOnesStbVorbisCanWindow) {
    const std::vector<std::uint8_t> tone = fixtureBytes("tone_22050_mono.ogg");
    ASSERT_EQ(std::string(tone.begin() + 29, tone.begin() + 35), "vorbis");
    struct Case {
        std::size_t at;
        std::uint8_t value;
        bool sound;
    };
    for (const Case& c : {Case{56, 0x66, true}, Case{56, 0xDD, true}, Case{56, 0xD6, true}, Case{56, 0x56, false},
                          Case{56, 0xE6, false}, Case{56, 0x9A, false}, Case{57, 0x00, false}}) {
        std::vector<std::uint8_t> bytes = tone;
        bytes[c.at] = c.value;
        EXPECT_EQ(headersAreSound(bytes), c.sound) << "byte " << c.at << " = " << int(c.value);
    }
}

// stb_vorbis trusts these lengths; a comment it cannot allocate, followed by
// more, makes its clean-up free pointers it never set: a crash, not a refusal.
TEST(HeaderChecks, CommentHeadersWithLengthsPastTheirEndAreRefused) {
    const std::vector<std::uint8_t> original = fixtureBytes("tone_22050_mono.ogg");
    const test::ToneCommentLayout at = test::toneCommentLayout(original);
    ASSERT_EQ(std::string(original.begin() + toneSecondPage, original.begin() + toneSecondPage + 4), "OggS");
    ASSERT_EQ(original[at.packet], 3);
    ASSERT_EQ(original[at.framing], 1);
    ASSERT_TRUE(headersAreSound(original));
    struct Patch {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    };
    for (const Patch& patch :
         {Patch{"vendor length", at.vendorLength, 0xFFFFFFFFu}, Patch{"comment count", at.count, 0x40000000u},
          Patch{"comment length", at.firstLength, 0xFFFFFFFFu}, Patch{"comment length", at.firstLength, 0x01000000u}}) {
        std::vector<std::uint8_t> bytes = original;
        test::put32(bytes, patch.offset, patch.value);
        if (patch.offset == at.firstLength) test::put32(bytes, at.count, 2);
        EXPECT_FALSE(headersAreSound(bytes)) << patch.what << " " << patch.value;
    }
    std::vector<std::uint8_t> unframed = original;
    unframed[at.framing] = 0;
    EXPECT_FALSE(headersAreSound(unframed));
}

// The setup header follows the comment header in the second page: 0x05
// "vorbis", the count of codebooks less one, then the first codebook's sync
// pattern "BCV", its 16-bit dimensions and its 24-bit count of entries.
TEST(HeaderChecks, CodebooksMustStayFarInsideAnInt) {
    const std::vector<std::uint8_t> original = fixtureBytes("tone_22050_mono.ogg");
    const test::ToneCommentLayout comments = test::toneCommentLayout(original);
    const std::size_t setup = comments.framing + 1;
    ASSERT_EQ(original[setup], 5);
    ASSERT_EQ(std::string(original.begin() + setup + 8, original.begin() + setup + 11), "BCV");
    struct Patch {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    for (const Patch& patch :
         {Patch{"a broken sync pattern", setup + 8, {'b'}}, Patch{"no dimensions", setup + 11, {0, 0}},
          Patch{"2^24 - 1 entries", setup + 13, {0xFF, 0xFF, 0xFF}},
          Patch{"more codebooks than the header holds", setup + 7, {0xFF}}}) {
        std::vector<std::uint8_t> bytes = original;
        std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
        EXPECT_FALSE(headersAreSound(bytes)) << patch.what;
    }
}

// A page may carry no segment at all; the header check steps over it rather
// than read lacing values the page does not have.
TEST(HeaderChecks, PagesWithoutSegmentsAreSteppedOver) {
    const std::vector<std::uint8_t> original = fixtureBytes("tone_22050_mono.ogg");
    std::vector<std::uint8_t> emptyPage(27, 0);
    const char capture[] = "OggS";
    std::copy(capture, capture + 4, emptyPage.begin());
    const auto secondPage = original.begin() + toneSecondPage;
    std::vector<std::uint8_t> between(original.begin(), secondPage);
    for (int pages = 0; pages < 2; ++pages) between.insert(between.end(), emptyPage.begin(), emptyPage.end());
    std::vector<std::uint8_t> cutOff = between;
    between.insert(between.end(), secondPage, original.end());
    EXPECT_TRUE(headersAreSound(between)) << "two empty pages before the comment header";
    EXPECT_FALSE(headersAreSound(cutOff)) << "empty pages, then nothing";
}

}  // namespace
}  // namespace qm

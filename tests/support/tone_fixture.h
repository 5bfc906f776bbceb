#pragma once
// The layout of tests/device/fixtures/tone_22050_mono.ogg
// (tools/make_test_sounds.sh), which tests patch: three pages, the
// identification header at byte 0, the comment and setup headers at 58, and
// every audio packet in the last page at 3409, whose ten lacing values end in 38.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::test {

inline constexpr std::size_t toneSecondPage = 58;
inline constexpr std::size_t toneLastPage = 3409;

// Where the comment header's lengths lie: it opens the second page, after its
// 27 bytes of page header and its lacing values, as 0x03 "vorbis", the
// vendor's length and name, the comment count, then each comment's length
// and text, then the framing byte. The tone's names are short: one byte
// holds each length.
struct ToneCommentLayout {
    std::size_t packet, vendorLength, count, firstLength, framing;
};

inline ToneCommentLayout toneCommentLayout(const std::vector<std::uint8_t>& bytes) {
    const std::size_t packet = toneSecondPage + 27 + bytes[toneSecondPage + 26];
    const std::size_t count = packet + 11 + bytes[packet + 7];
    return {packet, packet + 7, count, count + 4, count + 8 + bytes[count + 4]};
}

// Writes a 32-bit value least significant byte first, as Ogg and Vorbis store them.
inline void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The tone with its last page no longer marked last (the page header's flag 4).
inline std::vector<std::uint8_t> withLastPageUnmarked(std::vector<std::uint8_t> bytes) {
    bytes[toneLastPage + 5] &= ~4;
    return bytes;
}

}  // namespace qm::test

#pragma once
// Turning an OGG Vorbis file into the samples a sound plays: decoded whole,
// converted to 44 100 Hz, one 16-bit buffer per channel. What needs neither
// stb_vorbis nor speexdsp is in present/ogg_checks.h and present/decoded_sound.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "present/decoded_sound.h"

namespace qm {

// --- limits ------------------------------------------------------------------

inline constexpr std::size_t maxSoundFileBytes = 64u << 20;

// --- decoding ----------------------------------------------------------------

// Any bytes at all: an Ogg Vorbis stream whose headers pass the checks of
// present/ogg_checks.h, of one or two channels, at any sample rate, and at most
// maxSoundFrames before and after conversion gives its samples, up to its last
// page, ceil(frames * soundRate / rate) of them; everything else gives no channels.
DecodedSound decodeOggBytes(std::span<const std::uint8_t> bytes);

// Every byte of a regular file (relative names from the current directory);
// empty when the name is empty, the file is missing, unreadable or over maxSoundFileBytes.
std::vector<std::uint8_t> readWholeFile(std::string_view name);

// readWholeFile then decodeOggBytes; the file's bytes are let go before it returns.
DecodedSound decodeOggFile(std::string_view name);

}  // namespace qm

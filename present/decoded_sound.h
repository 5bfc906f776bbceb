#pragma once
// A decoded sound and the arithmetic of its samples: their limits, the rounding
// of the decoder's values, the steps of the rate conversion and the split into
// channels. Apart from the decoder (present/devices/ogg_decode.h), which holds
// what needs stb_vorbis and speexdsp, so that these are tested without either.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm {

// --- limits ------------------------------------------------------------------

inline constexpr std::uint32_t soundRate = 44100;
inline constexpr std::uint64_t maxSoundFrames = 600ull * soundRate;

// --- samples -----------------------------------------------------------------

struct DecodedSound {
    // One buffer per channel (one or two), all the same length, at soundRate; none when unusable.
    std::vector<std::vector<std::int16_t>> channels;
};

// ceil(frames * to / from): the frames a conversion from rate `from` to rate
// `to` gives. Exact for frames within maxSoundFrames and rates within 32 bits,
// from not 0.
std::uint64_t convertedFrames(std::uint64_t frames, std::uint64_t from, std::uint64_t to);

// The most frames a stream at this rate may hold so that neither it nor its
// conversion to soundRate goes past maxSoundFrames: 600 at 1 Hz, and
// maxSoundFrames itself from soundRate up.
std::uint64_t frameLimitFor(std::uint32_t rate);

// One value of the decoder (full scale -1 to 1) as a 16-bit sample, rounded
// as stb_vorbis rounds its own conversion to shorts, so that a sound stream
// gives the very samples it always gave; values past full scale are clamped
// to it, NaN gives 0.
std::int16_t toSample(float value);

// The largest ratio of rates one pass of the resampler converts.
inline constexpr std::uint64_t maxStepDown = 8;

// The rate the next pass of the conversion towards soundRate lands on:
// soundRate times a power of maxStepDown, at most maxStepDown times below
// `rate`; soundRate itself from any rate up to maxStepDown times it. The
// resampler's filter grows with the ratio of its rates, so one step from a
// rate of billions would take minutes for a few frames; steps of at most
// maxStepDown keep the whole conversion within a few passes over the input.
std::uint32_t nextRateDown(std::uint32_t rate);

// Interleaved frames of `channels` channels (1 or 2) as one buffer per
// channel; a partial frame at the end is left out, and 0 channels give none.
DecodedSound splitChannels(std::span<const std::int16_t> interleaved, std::size_t channels);

}  // namespace qm

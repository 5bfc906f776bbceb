#include "present/decoded_sound.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qm {

// Frames stay within maxSoundFrames (under 2^25) and rates within 2^32, so
// the product stays far inside 64 bits.
std::uint64_t convertedFrames(std::uint64_t frames, std::uint64_t from, std::uint64_t to) {
    return (frames * to + from - 1) / from;
}

// maxSoundFrames times a 32-bit rate stays under 2^57.
std::uint64_t frameLimitFor(std::uint32_t rate) {
    const std::uint64_t scaled = maxSoundFrames * rate / soundRate;
    return scaled < maxSoundFrames ? scaled : maxSoundFrames;
}

// stb_vorbis's rounding is a float addition that leaves the integer in the
// low bits. A damaged stream can decode to values far outside -1..1, or to
// NaN, on which stb_vorbis's own conversion overflows an int; clamping first
// keeps the arithmetic in range.
std::int16_t toSample(float value) {
    constexpr float roundingMagic = 1.5f * (1 << 8) + 0.5f / (1 << 15);
    constexpr std::int32_t magicBits = ((150 - 15) << 23) + (1 << 22);
    if (std::isnan(value)) return 0;
    const float shifted = std::clamp(value, -1.0f, 1.0f) + roundingMagic;
    const std::int32_t sample = std::bit_cast<std::int32_t>(shifted) - magicBits;
    return static_cast<std::int16_t>(std::clamp(sample, -32768, 32767));
}

std::uint32_t nextRateDown(std::uint32_t rate) {
    std::uint64_t target = soundRate;
    while (target * maxStepDown < rate) target *= maxStepDown;
    return static_cast<std::uint32_t>(target);
}

DecodedSound splitChannels(std::span<const std::int16_t> interleaved, std::size_t channels) {
    DecodedSound result;
    if (channels == 0) return result;
    const std::size_t frames = interleaved.size() / channels;
    result.channels.assign(channels, std::vector<std::int16_t>(frames));
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (std::size_t channel = 0; channel < channels; ++channel)
            result.channels[channel][frame] = interleaved[frame * channels + channel];
    return result;
}

}  // namespace qm

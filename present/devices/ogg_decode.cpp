#include "present/devices/ogg_decode.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#include <speex/speex_resampler.h>

namespace qm {
namespace {

struct Interleaved {
    std::vector<std::int16_t> samples;
    std::uint64_t frames = 0;
    int channels = 0;
    std::uint32_t rate = 0;
};

struct VorbisCloser {
    void operator()(stb_vorbis* vorbis) const { stb_vorbis_close(vorbis); }
};
struct ResamplerCloser {
    void operator()(SpeexResamplerState* state) const { speex_resampler_destroy(state); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool startsWithOgg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 'O' && bytes[1] == 'g' && bytes[2] == 'g';
}

// The most frames a stream at this rate may hold so that neither it nor its
// conversion to kSoundRate goes past kMaxSoundFrames.
std::uint64_t frameLimitFor(std::uint32_t rate) {
    const std::uint64_t scaled = kMaxSoundFrames * rate / kSoundRate;
    return scaled < kMaxSoundFrames ? scaled : kMaxSoundFrames;
}

// Decodes frame by frame so that a stream claiming to be endless stops at the
// limit instead of eating memory; stb_vorbis_decode_memory has no such bound.
bool decodeFrames(stb_vorbis* vorbis, Interleaved& out) {
    constexpr int kChunkFrames = 4096;
    std::array<short, kChunkFrames * 2> chunk{};
    const int shortsPerCall = kChunkFrames * out.channels;
    const std::uint64_t limit = frameLimitFor(out.rate);
    for (;;) {
        const int got = stb_vorbis_get_samples_short_interleaved(vorbis, out.channels, chunk.data(), shortsPerCall);
        if (got <= 0) break;
        if (out.frames + static_cast<std::uint64_t>(got) > limit) return false;
        out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + got * out.channels);
        out.frames += static_cast<std::uint64_t>(got);
    }
    // A stream cut short or damaged midway only ends early; the error tells it apart.
    return stb_vorbis_get_error(vorbis) == VORBIS__no_error && out.frames > 0;
}

bool decodeVorbis(std::span<const std::uint8_t> bytes, Interleaved& out) {
    if (!startsWithOgg(bytes) || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    int error = 0;
    std::unique_ptr<stb_vorbis, VorbisCloser> vorbis(
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr));
    if (!vorbis) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    if (info.channels < 1 || info.channels > 2) return false;
    if (info.sample_rate < kMinSourceRate || info.sample_rate > kMaxSourceRate) return false;
    out.channels = info.channels;
    out.rate = info.sample_rate;
    return decodeFrames(vorbis.get(), out);
}

// Converts to kSoundRate losing nothing at either end: the resampler's leading
// zeros are skipped and its tail is flushed with its input latency of silence,
// so the result holds ceil(frames * kSoundRate / rate) frames.
bool resampleTo44100(Interleaved& sound) {
    if (sound.rate == kSoundRate) return true;
    int error = 0;
    const auto channels = static_cast<spx_uint32_t>(sound.channels);
    std::unique_ptr<SpeexResamplerState, ResamplerCloser> state(
        speex_resampler_init(channels, sound.rate, kSoundRate, 0, &error));
    if (!state || error != RESAMPLER_ERR_SUCCESS) return false;
    speex_resampler_skip_zeros(state.get());

    const std::uint64_t expected = (sound.frames * kSoundRate + sound.rate - 1) / sound.rate;
    std::vector<std::int16_t> converted(expected * channels);
    auto inFrames = static_cast<spx_uint32_t>(sound.frames);
    auto outFrames = static_cast<spx_uint32_t>(expected);
    if (speex_resampler_process_interleaved_int(state.get(), sound.samples.data(), &inFrames, converted.data(),
                                                &outFrames) != RESAMPLER_ERR_SUCCESS)
        return false;
    const std::uint64_t produced = outFrames;
    auto flushIn = static_cast<spx_uint32_t>(speex_resampler_get_input_latency(state.get()));
    auto flushOut = static_cast<spx_uint32_t>(expected - produced);
    if (flushOut > 0 && speex_resampler_process_interleaved_int(state.get(), nullptr, &flushIn,
                                                                converted.data() + produced * channels,
                                                                &flushOut) != RESAMPLER_ERR_SUCCESS)
        return false;
    sound.frames = produced + flushOut;
    converted.resize(sound.frames * channels);
    sound.samples = std::move(converted);
    sound.rate = kSoundRate;
    return sound.frames > 0;
}

DecodedSound splitChannels(const Interleaved& sound) {
    DecodedSound result;
    const auto channels = static_cast<std::size_t>(sound.channels);
    result.channels.assign(channels, std::vector<std::int16_t>(sound.frames));
    for (std::size_t frame = 0; frame < sound.frames; ++frame)
        for (std::size_t channel = 0; channel < channels; ++channel)
            result.channels[channel][frame] = sound.samples[frame * channels + channel];
    return result;
}

}  // namespace

DecodedSound decodeOggBytes(std::span<const std::uint8_t> bytes) {
    try {
        Interleaved sound;
        if (!decodeVorbis(bytes, sound) || !resampleTo44100(sound)) return {};
        return splitChannels(sound);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::vector<std::uint8_t> readWholeFile(std::string_view name) {
    if (name.empty()) return {};
    try {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(std::string(name).c_str(), "rb"));
        struct stat status {};
        if (!file || fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) return {};
        if (status.st_size <= 0 || static_cast<std::uint64_t>(status.st_size) > kMaxSoundFileBytes) return {};
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
        if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return {};
        return bytes;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

DecodedSound decodeOggFile(std::string_view name) {
    return decodeOggBytes(readWholeFile(name));
}

}  // namespace qm

#include "present/devices/ogg_decode.h"

#include "present/ogg_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#define STB_VORBIS_HEADER_ONLY
#include <speex/speex_resampler.h>
#include <stb/stb_vorbis.h>

namespace qm {
namespace {

// Ample for any stream of one or two channels: the game's own sounds need under 200 KB.
constexpr std::size_t decoderArenaBytes = 4u << 20;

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

// Decodes frame by frame so that a stream claiming to be endless stops at the
// limit instead of eating memory; stb_vorbis_decode_memory has no such bound.
bool decodeFrames(stb_vorbis* vorbis, Interleaved& out) {
    constexpr int chunkFrames = 4096;
    std::array<float, chunkFrames * 2> chunk{};
    const int floatsPerCall = chunkFrames * out.channels;
    const std::uint64_t limit = frameLimitFor(out.rate);
    for (;;) {
        const int got = stb_vorbis_get_samples_float_interleaved(vorbis, out.channels, chunk.data(), floatsPerCall);
        if (got <= 0) break;
        if (out.frames + static_cast<std::uint64_t>(got) > limit) return false;
        std::transform(chunk.begin(), chunk.begin() + got * out.channels, std::back_inserter(out.samples), toSample);
        out.frames += static_cast<std::uint64_t>(got);
    }
    // A stream cut short or damaged midway only ends early; the error tells it apart.
    return stb_vorbis_get_error(vorbis) == VORBIS__no_error && out.frames > 0;
}

bool decodeVorbis(std::span<const std::uint8_t> file, Interleaved& out) {
    if (!headersAreSound(file)) return false;
    const std::span<const std::uint8_t> bytes = wholeStream(file);
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    // All of stb_vorbis's memory comes from this one arena, freed here whatever
    // happens: its setup leaks what it allocated when a codebook turns out bad,
    // a crafted header cannot make it allocate past the arena, and its scratch
    // space during decoding comes from here rather than from alloca.
    const auto arena = std::make_unique_for_overwrite<char[]>(decoderArenaBytes);
    const stb_vorbis_alloc arenaSpan{arena.get(), static_cast<int>(decoderArenaBytes)};
    int error = 0;
    std::unique_ptr<stb_vorbis, VorbisCloser> vorbis(
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, &arenaSpan));
    if (!vorbis) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    if (info.channels < 1 || info.channels > 2) return false;
    // Any rate the stream states plays; the frame limit guards the length. stb_vorbis refuses 0 itself.
    if (info.sample_rate == 0) return false;
    out.channels = info.channels;
    out.rate = info.sample_rate;
    return decodeFrames(vorbis.get(), out);
}

// Converts from one rate to another losing nothing at either end: the
// resampler's leading zeros are skipped and its tail is flushed with its input
// latency of silence, so the result holds ceil(frames * to / from) frames.
bool convertRate(Interleaved& sound, std::uint32_t to) {
    int error = 0;
    const auto channels = static_cast<spx_uint32_t>(sound.channels);
    std::unique_ptr<SpeexResamplerState, ResamplerCloser> state(
        speex_resampler_init(channels, sound.rate, to, 0, &error));
    if (!state || error != RESAMPLER_ERR_SUCCESS) return false;
    speex_resampler_skip_zeros(state.get());

    const std::uint64_t expected = convertedFrames(sound.frames, sound.rate, to);
    std::vector<std::int16_t> converted(expected * channels);
    auto inFrames = static_cast<spx_uint32_t>(sound.frames);
    auto outFrames = static_cast<spx_uint32_t>(expected);
    if (speex_resampler_process_interleaved_int(state.get(), sound.samples.data(), &inFrames, converted.data(),
                                                &outFrames) != RESAMPLER_ERR_SUCCESS)
        return false;
    const std::uint64_t produced = outFrames;
    auto flushIn = static_cast<spx_uint32_t>(speex_resampler_get_input_latency(state.get()));
    auto flushOut = static_cast<spx_uint32_t>(expected - produced);
    if (flushOut > 0 &&
        speex_resampler_process_interleaved_int(state.get(), nullptr, &flushIn, converted.data() + produced * channels,
                                                &flushOut) != RESAMPLER_ERR_SUCCESS)
        return false;
    sound.frames = produced + flushOut;
    converted.resize(sound.frames * channels);
    sound.samples = std::move(converted);
    sound.rate = to;
    return sound.frames > 0;
}

// Converts to soundRate from any rate, stepping down from very high ones.
// Rounding up at every step can leave a frame more than one step would; the
// result is cut to ceil(frames * soundRate / rate) frames all the same.
bool resampleTo44100(Interleaved& sound) {
    if (sound.rate == soundRate) return true;
    const std::uint64_t length = convertedFrames(sound.frames, sound.rate, soundRate);
    while (sound.rate != soundRate)
        if (!convertRate(sound, nextRateDown(sound.rate))) return false;
    sound.frames = std::min(sound.frames, length);
    sound.samples.resize(sound.frames * static_cast<std::size_t>(sound.channels));
    return true;
}

}  // namespace

DecodedSound decodeOggBytes(std::span<const std::uint8_t> bytes) {
    try {
        Interleaved sound;
        if (!decodeVorbis(bytes, sound) || !resampleTo44100(sound)) return {};
        return splitChannels(sound.samples, static_cast<std::size_t>(sound.channels));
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
        if (status.st_size <= 0 || static_cast<std::uint64_t>(status.st_size) > maxSoundFileBytes) return {};
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
        if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return {};
        return bytes;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

DecodedSound decodeOggFile(std::string_view name) { return decodeOggBytes(readWholeFile(name)); }

}  // namespace qm

// Feeds arbitrary bytes to the sound file decoder, as openSound would hand it a
// damaged or hostile file from the current directory. Built by tools/fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "present/devices/ogg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qm::DecodedSound sound = qm::decodeOggBytes(std::span<const std::uint8_t>(data, size));
    if (sound.channels.empty()) return 0;
    // What the sound device relies on: one or two channels of one length, never empty.
    const std::size_t frames = sound.channels.front().size();
    if (sound.channels.size() > 2 || frames == 0 || frames > qm::maxSoundFrames) std::abort();
    for (const auto& channel : sound.channels)
        if (channel.size() != frames) std::abort();
    return 0;
}

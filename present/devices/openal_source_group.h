// Starting and stopping all the voices of one sound together. One file per
// system: OpenAL Soft on the desktops, emscripten's OpenAL in the browser.
#pragma once

#include <AL/al.h>

#include <vector>

namespace qm {

// Starts every source at its first sample, as one group where the system's
// OpenAL can, so that a stereo sound's two voices stay in step.
void playSourcesTogether(const std::vector<ALuint>& sources);

// Stops every source; a stopped source starts again at its first sample.
void stopSourcesTogether(const std::vector<ALuint>& sources);

}  // namespace qm

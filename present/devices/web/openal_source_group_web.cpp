// The browser's voice groups, on emscripten's OpenAL. Lacks the grouped
// calls: in emscripten 3.1.6 alSourcePlayv and alSourceStopv hand a source's
// number where its object is wanted and throw on the page's main thread, and
// the game's worker, waiting for the call's answer, never gets one. Each
// source is started on its own instead, each call a trip to the main thread,
// so a stereo sound's two voices may begin a few milliseconds apart.

#include "present/devices/openal_source_group.h"

namespace qm {

void playSourcesTogether(const std::vector<ALuint>& sources) {
    for (ALuint source : sources) alSourcePlay(source);
}

void stopSourcesTogether(const std::vector<ALuint>& sources) {
    for (ALuint source : sources) alSourceStop(source);
}

}  // namespace qm

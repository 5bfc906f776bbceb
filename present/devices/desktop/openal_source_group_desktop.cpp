// The desktops' voice groups: OpenAL Soft starts and stops a list of sources
// in one step of its mixer. Lacks nothing.

#include "present/devices/openal_source_group.h"

namespace qm {

void playSourcesTogether(const std::vector<ALuint>& sources) {
    alSourcePlayv(static_cast<ALsizei>(sources.size()), sources.data());
}

void stopSourcesTogether(const std::vector<ALuint>& sources) {
    alSourceStopv(static_cast<ALsizei>(sources.size()), sources.data());
}

}  // namespace qm

#pragma once
// Sound cues through OpenAL Soft: the output device, the table of open sounds,
// and the voices each sound plays on.

#include <memory>

#include "present/devices.h"

namespace qm {

class OpenAlSound;

std::unique_ptr<OpenAlSound> openAudioOutput(int& failureStatus);
// Opens the default device and one context with the listener at the origin.
// On failure returns null with failureStatus 111 (no device) or 222 (no context).

}  // namespace qm

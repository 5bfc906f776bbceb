// Plays one sound file through the game's OpenAL output and closes the device,
// for a run under a wave-backend configuration that records the mix to a file.
//
// Usage: wave_capture once FILE        playSoundFile, wait until the cue is released
//        wave_capture loop FILE MS     loopSound for MS milliseconds, stopSound, MS of quiet
// Exit status: 0 done, 1 bad usage or unusable file, otherwise the start-up status.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "present/devices/openal_sound.h"

namespace {

using namespace std::chrono_literals;

// What the game's background thread and its next sound call do, until the cue is gone.
bool playOnce(qm::OpenAlSound& sound, const char* file) {
    sound.playSoundFile(file);
    if (sound.openCount() != 1) return false;
    for (int pass = 0; pass < 1000 && sound.openCount() != 0; ++pass) {
        std::this_thread::sleep_for(16ms);
        sound.refreshFinished();
        sound.stopSound(0);
    }
    return sound.openCount() == 0;
}

bool loopThenStop(qm::OpenAlSound& sound, const char* file, int milliseconds) {
    const qm::SoundHandle handle = sound.openSound(file);
    if (handle == 0) return false;
    sound.loopSound(handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    sound.stopSound(handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "once" && argc == 3) || (mode == "loop" && argc == 4))) {
        std::fprintf(stderr, "usage: wave_capture once FILE | loop FILE MS\n");
        return 1;
    }
    int status = 0;
    std::unique_ptr<qm::OpenAlSound> sound = qm::openAudioOutput(status);
    if (!sound) return status;
    const bool played = mode == "once" ? playOnce(*sound, argv[2]) : loopThenStop(*sound, argv[2], std::atoi(argv[3]));
    // Let the mixer write out the tail before the device closes and the file's sizes are set.
    std::this_thread::sleep_for(200ms);
    sound.reset();
    if (!played) std::fprintf(stderr, "wave_capture: %s could not be played\n", argv[2]);
    return played ? 0 : 1;
}

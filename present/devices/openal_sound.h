#pragma once
// Sound cues through OpenAL Soft: the output device, the table of open sounds,
// and the voices each sound plays on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "present/devices.h"

namespace qm {

struct AlOutput;
struct DecodedSound;

class OpenAlSound final : public SoundCues {
public:
    explicit OpenAlSound(std::unique_ptr<AlOutput> output);
    // Takes over an opened device with its current context; use openAudioOutput.
    ~OpenAlSound() override;
    // Stops every sound, gives back every voice, then closes the context and the device.
    OpenAlSound(const OpenAlSound&) = delete;
    OpenAlSound& operator=(const OpenAlSound&) = delete;

    SoundHandle openSound(std::string_view name) override;
    // Decodes a file into a new stopped sound with the lowest free handle; 0 when it cannot be used.
    void playSoundFile(std::string_view name) override;
    // Opens and starts a file once; without a free voice it is dropped at once, silent.
    void loopSound(SoundHandle sound) override;
    // Starts from the first sample, repeating; restarts a playing sound; silent without free voices. Ignores 0.
    void stopSound(SoundHandle sound) override;
    // Stops a playing sound and gives its voices back. Ignores 0 and sounds not playing.
    void refreshFinished() override;
    // Any thread: marks one-shot cues whose voices have stopped; the next operation releases them.
    void stopAll() override;
    // Stops every sound and gives back every voice; one-shot cues are released.

    std::size_t openCount();
    // Sounds in the table, including finished cues not yet released.
    bool isPlaying(SoundHandle sound);
    // Whether any of the sound's voices is playing now; false for 0 or a handle not open.
    int voiceCount(SoundHandle sound);
    // Voices the sound holds now: 0 while it has none, else its channel count.
    int playOffset(SoundHandle sound);
    // The first voice's position in samples from the sound's start; -1 without voices.

private:
    struct Voice {
        unsigned buffer = 0;
        unsigned source = 0;
    };
    struct Sound {
        std::vector<std::vector<std::int16_t>> samples;
        std::vector<Voice> voices;
        float volume = 1.0f;
        bool playing = false;
        bool releaseWhenFinished = false;
        bool finished = false;
    };

    SoundHandle addSound(DecodedSound&& decoded);
    void releaseSound(SoundHandle sound);
    void releaseFinished();
    Sound* find(SoundHandle sound);
    bool refreshPlaying(Sound& sound);
    bool createVoices(Sound& sound);
    bool addVoice(Sound& sound, std::size_t channel);
    void giveBackVoices(Sound& sound);
    void startSound(Sound& sound, bool repeating);
    void stopVoices(Sound& sound);

    std::unique_ptr<AlOutput> output_;
    std::mutex tableLock_;
    std::vector<std::unique_ptr<Sound>> table_;  // handle n lives at n - 1; null when free
};

std::unique_ptr<OpenAlSound> openAudioOutput(int& failureStatus);
// Opens the default device and one context with the listener at the origin.
// On failure returns null with failureStatus 111 (no device) or 222 (no context).

}  // namespace qm

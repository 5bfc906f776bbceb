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
    // Takes over an opened device with its current context; use openAudioOutput.
    explicit OpenAlSound(std::unique_ptr<AlOutput> output);
    // Stops every sound, gives back every voice, then closes the context and the device.
    ~OpenAlSound() override;
    OpenAlSound(const OpenAlSound&) = delete;
    OpenAlSound& operator=(const OpenAlSound&) = delete;

    // --- the sound cues ------------------------------------------------------

    // Decodes a file into a new stopped sound with the lowest free handle; 0 when it cannot be used.
    SoundHandle openSound(std::string_view name) override;
    // Opens and starts a file once; without a free voice it is dropped at once, silent.
    void playSoundFile(std::string_view name) override;
    // Starts from the first sample, repeating; restarts a playing sound; silent without free voices. Ignores 0.
    void loopSound(SoundHandle sound) override;
    // Stops a playing sound and gives its voices back. Ignores 0 and sounds not playing.
    void stopSound(SoundHandle sound) override;
    // Any thread: marks one-shot cues whose voices have stopped; the next operation releases them.
    void refreshFinished() override;
    // Stops every sound and gives back every voice; one-shot cues are released.
    void stopAll() override;

    // --- what the tests look at ----------------------------------------------

    // Sounds in the table, including finished cues not yet released.
    std::size_t openCount();
    // Whether any of the sound's voices is playing now; false for 0 or a handle not open.
    bool isPlaying(SoundHandle sound);
    // Voices the sound holds now: 0 while it has none, else its channel count.
    int voiceCount(SoundHandle sound);
    // The first voice's position in samples from the sound's start; -1 without voices.
    int playOffset(SoundHandle sound);

private:
    struct Voice {
        unsigned buffer = 0;
        unsigned source = 0;
    };
    struct Sound {
        std::vector<std::vector<std::int16_t>> samples;
        std::vector<Voice> voices;
        bool playing = false;
        bool releaseWhenFinished = false;
        bool finished = false;
    };

    // --- with the table lock held --------------------------------------------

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

// Opens the default device and one context with the listener at the origin.
// On failure returns null with failureStatus 111 (no device) or 222 (no context).
std::unique_ptr<OpenAlSound> openAudioOutput(int& failureStatus);

}  // namespace qm

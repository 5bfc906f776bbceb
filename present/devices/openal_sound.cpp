/*
 * Plays decoded sound files through OpenAL, keeping the open sounds in a table that one lock
 * guards. Opening decodes a file and stores its samples under a handle; starting gives each
 * channel a voice, a buffer plus a source, and starts them as a group. Samples last as long as the
 * table entry, while voices exist only from a start until they are given back. One-shot cues end
 * in two steps: refreshFinished marks those that have run out, and a later open, play, loop or
 * stop call removes them. The OpenAL context must be current before any voice is made and must
 * outlive the last one.
 */
#include "present/devices/openal_sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <utility>

#include "present/devices/ogg_decode.h"
#include "present/devices/openal_source_group.h"

namespace qm {

struct AlOutput {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    AlOutput(ALCdevice* openedDevice, ALCcontext* currentContext) : device(openedDevice), context(currentContext) {}
    AlOutput(const AlOutput&) = delete;
    AlOutput& operator=(const AlOutput&) = delete;
    // The order matters: a context has to stop being current before it is destroyed, and a device
    // can only be closed once its contexts are gone.
    ~AlOutput() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
};

namespace {

constexpr float referenceDistance = 0.01f;
constexpr float maxDistance = 10.0f;
constexpr float rolloff = 1.0f;
// Equal to referenceDistance on purpose. Gain falls linearly from 1 at 0.01 to 0 at 10, so an
// offset of 1.0 would already play at 1 - 0.99 / 9.99, about 0.90.
constexpr float stereoOffset = 0.01f;

// A stereo sound's left voice stands at the listener's left hand, its right
// voice at the right, both at the reference distance so neither is quietened.
float voiceX(std::size_t channel, std::size_t channels) {
    // A mono voice sits on the listener itself; the clamped distance model counts its distance 0
    // as 0.01, so it too plays at full gain.
    if (channels != 2) return 0.0f;
    return channel == 0 ? -stereoOffset : stereoOffset;
}

// Takes the list as auto because Voice is a private type of OpenAlSound, which a free function
// cannot name.
std::vector<ALuint> sourcesOf(const auto& voices) {
    std::vector<ALuint> sources;
    sources.reserve(voices.size());
    for (const auto& voice : voices) sources.push_back(voice.source);
    return sources;
}

}  // namespace

OpenAlSound::OpenAlSound(std::unique_ptr<AlOutput> output) : output_(std::move(output)) {}

OpenAlSound::~OpenAlSound() {
    // Must come before the guard: stopAll takes the same lock, and a std::mutex cannot be locked
    // twice by one thread. output_ is declared first and so destroyed last, which keeps the
    // context alive for the calls here.
    stopAll();
    std::lock_guard guard(tableLock_);
    for (auto& sound : table_)
        if (sound) giveBackVoices(*sound);
    table_.clear();
}

SoundHandle OpenAlSound::openSound(std::string_view name) {
    // Decoding happens before the lock is taken, so a long file does not hold up other threads
    // that need the table.
    DecodedSound decoded = decodeOggFile(name);
    std::lock_guard guard(tableLock_);
    releaseFinished();
    return decoded.channels.empty() ? 0 : addSound(std::move(decoded));
}

void OpenAlSound::playSoundFile(std::string_view name) {
    DecodedSound decoded = decodeOggFile(name);
    std::lock_guard guard(tableLock_);
    releaseFinished();
    if (decoded.channels.empty()) return;
    const SoundHandle handle = addSound(std::move(decoded));
    // The reference stays good because the table holds pointers: a Sound does not move when the
    // table grows.
    Sound& sound = *find(handle);
    startSound(sound, false);
    // No voice was free: nobody will ever hear or stop this cue, so it goes now.
    if (!sound.playing) {
        releaseSound(handle);
        return;
    }
    // Set under the same lock as the start, so refreshFinished cannot see the cue half prepared.
    sound.releaseWhenFinished = true;
}

void OpenAlSound::loopSound(SoundHandle handle) {
    std::lock_guard guard(tableLock_);
    releaseFinished();
    Sound* sound = find(handle);
    if (sound == nullptr) return;
    // The stored flag goes stale when a sound runs out by itself, and startSound relies on it to
    // decide whether to stop the voices first.
    refreshPlaying(*sound);
    startSound(*sound, true);
}

void OpenAlSound::stopSound(SoundHandle handle) {
    std::lock_guard guard(tableLock_);
    releaseFinished();
    Sound* sound = find(handle);
    if (sound == nullptr) return;
    if (refreshPlaying(*sound)) stopVoices(*sound);
    // Voices go back even if the sound had already run out. The samples and the handle stay, so
    // loopSound can build new voices later.
    giveBackVoices(*sound);
}

void OpenAlSound::refreshFinished() {
    std::lock_guard guard(tableLock_);
    for (auto& sound : table_)
        if (sound && sound->releaseWhenFinished && !sound->finished && !refreshPlaying(*sound)) sound->finished = true;
}

void OpenAlSound::stopAll() {
    std::lock_guard guard(tableLock_);
    for (std::size_t index = 0; index < table_.size(); ++index) {
        Sound* sound = table_[index].get();
        if (sound == nullptr) continue;
        if (refreshPlaying(*sound)) stopVoices(*sound);
        giveBackVoices(*sound);
        // Sounds opened by handle keep their slot and samples; only one-shot cues, whose handle no
        // caller was given, leave the table.
        if (sound->releaseWhenFinished) table_[index].reset();
    }
}

std::size_t OpenAlSound::openCount() {
    std::lock_guard guard(tableLock_);
    std::size_t count = 0;
    for (const auto& sound : table_) count += sound ? 1 : 0;
    return count;
}

bool OpenAlSound::isPlaying(SoundHandle handle) {
    std::lock_guard guard(tableLock_);
    Sound* sound = find(handle);
    return sound != nullptr && refreshPlaying(*sound);
}

int OpenAlSound::voiceCount(SoundHandle handle) {
    std::lock_guard guard(tableLock_);
    Sound* sound = find(handle);
    return sound == nullptr ? 0 : static_cast<int>(sound->voices.size());
}

// Counted in samples at soundRate, so 22050 means half a second in; 0 is a real position, which is
// why having no voices gives -1.
int OpenAlSound::playOffset(SoundHandle handle) {
    std::lock_guard guard(tableLock_);
    Sound* sound = find(handle);
    if (sound == nullptr || sound->voices.empty()) return -1;
    ALint offset = 0;
    alGetSourcei(sound->voices.front().source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

// Table lock held from here on.

SoundHandle OpenAlSound::addSound(DecodedSound&& decoded) {
    auto sound = std::make_unique<Sound>();
    sound->samples = std::move(decoded.channels);
    // Free slots are reused from the front: with handles 1 and 3 in use, the new sound gets index
    // 1 and handle 2. With no gap the table grows, and its new size is the handle.
    for (std::size_t index = 0; index < table_.size(); ++index) {
        if (!table_[index]) {
            table_[index] = std::move(sound);
            return static_cast<SoundHandle>(index + 1);
        }
    }
    table_.push_back(std::move(sound));
    return static_cast<SoundHandle>(table_.size());
}

void OpenAlSound::releaseSound(SoundHandle handle) {
    Sound* sound = find(handle);
    if (sound == nullptr) return;
    giveBackVoices(*sound);
    table_[static_cast<std::size_t>(handle - 1)].reset();
}

// The background thread only marks; releasing on the game's thread means no
// handle vanishes while one of its operations is under way.
void OpenAlSound::releaseFinished() {
    for (std::size_t index = 0; index < table_.size(); ++index)
        if (table_[index] && table_[index]->finished) releaseSound(static_cast<SoundHandle>(index + 1));
}

OpenAlSound::Sound* OpenAlSound::find(SoundHandle handle) {
    // Handle 1 is index 0. Zero and negative values are turned away before the cast, which would
    // make a negative one a huge index. A freed slot inside the range yields null as well.
    if (handle <= 0 || static_cast<std::size_t>(handle) > table_.size()) return nullptr;
    return table_[static_cast<std::size_t>(handle - 1)].get();
}

// Asks OpenAL for each voice and stores the answer; one playing voice is enough. A sound without
// voices is not playing, and a failed query leaves the preset AL_STOPPED.
bool OpenAlSound::refreshPlaying(Sound& sound) {
    bool anyPlaying = false;
    for (const Voice& voice : sound.voices) {
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        anyPlaying = anyPlaying || state == AL_PLAYING;
    }
    sound.playing = anyPlaying;
    return anyPlaying;
}

bool OpenAlSound::createVoices(Sound& sound) {
    for (std::size_t channel = 0; channel < sound.samples.size(); ++channel) {
        // All channels or none: if the second voice of a stereo sound fails, the first is given
        // back too, so a sound is never left with half its channels.
        if (!addVoice(sound, channel)) {
            giveBackVoices(sound);
            return false;
        }
    }
    return true;
}

// Past the source limit OpenAL Soft creates nothing and leaves the name 0; the
// half-made voice stays in the list so that giveBackVoices frees its buffer.
bool OpenAlSound::addVoice(Sound& sound, std::size_t channel) {
    const auto& samples = sound.samples[channel];
    // OpenAL keeps an error until it is read, so an old one is cleared here; otherwise the checks
    // below would blame this voice for it.
    alGetError();
    Voice& voice = sound.voices.emplace_back();
    alGenBuffers(1, &voice.buffer);
    if (alGetError() != AL_NO_ERROR) return false;
    // The byte count fits ALsizei: the longest decoded sound has 600 * 44100 = 26,460,000 samples
    // per channel, or 52,920,000 bytes.
    alBufferData(voice.buffer, AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)), static_cast<ALsizei>(soundRate));
    if (alGetError() != AL_NO_ERROR) return false;
    alGenSources(1, &voice.source);
    if (alGetError() != AL_NO_ERROR) return false;
    alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(voice.buffer));
    alSourcef(voice.source, AL_REFERENCE_DISTANCE, referenceDistance);
    alSourcef(voice.source, AL_MAX_DISTANCE, maxDistance);
    alSourcef(voice.source, AL_ROLLOFF_FACTOR, rolloff);
    alSourcef(voice.source, AL_GAIN, 1.0f);  // full: the game never changes a sound's volume
    alSource3f(voice.source, AL_POSITION, voiceX(channel, sound.samples.size()), 0.0f, 0.0f);
    alSource3f(voice.source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    return alGetError() == AL_NO_ERROR;
}

void OpenAlSound::giveBackVoices(Sound& sound) {
    for (const Voice& voice : sound.voices) {
        // The source goes first, because OpenAL refuses to delete a buffer still attached to a
        // source. A name of 0 was never created and is skipped.
        if (voice.source != 0) alDeleteSources(1, &voice.source);
        if (voice.buffer != 0) alDeleteBuffers(1, &voice.buffer);
    }
    sound.voices.clear();
    sound.playing = false;
}

void OpenAlSound::startSound(Sound& sound, bool repeating) {
    // Voices left from an earlier run are reused. On failure playing stays false, which is how
    // playSoundFile learns that the cue is silent.
    if (sound.voices.empty() && !createVoices(sound)) return;
    if (sound.playing) stopVoices(sound);
    // Set on every start, since reused voices keep the looping state of their last run.
    for (const Voice& voice : sound.voices) alSourcei(voice.source, AL_LOOPING, repeating ? AL_TRUE : AL_FALSE);
    playSourcesTogether(sourcesOf(sound.voices));
    sound.playing = true;
}

// A stopped voice starts again at its first sample.
void OpenAlSound::stopVoices(Sound& sound) {
    stopSourcesTogether(sourcesOf(sound.voices));
    sound.playing = false;
}

std::unique_ptr<OpenAlSound> openAudioOutput(int& failureStatus) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        failureStatus = 111;
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        // Reached in two ways: no context was made, or one was made but could not become current
        // and still has to be destroyed before the device closes.
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        failureStatus = 222;
        return nullptr;
    }
    // Three numbers for the looking direction, -z, then three for up, +y. That puts the listener's
    // right at +x, matching the signs in voiceX.
    const ALfloat facing[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alListenerfv(AL_ORIENTATION, facing);
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    failureStatus = 0;
    return std::make_unique<OpenAlSound>(std::make_unique<AlOutput>(device, context));
}

}  // namespace qm

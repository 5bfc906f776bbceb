// Sound cues against the real OpenAL Soft on its null backend (a silent device
// that mixes in real time); run in tests/device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "present/devices/openal_sound.h"
#include "tests/support/environment.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// Plays short fixture files through a real audio output and checks the table behind it. Opened
// sounds and one-shot cues draw their handles from the same numbers, and what is playing holds one
// voice per channel out of a fixed supply. A finished cue leaves in two steps: refreshFinished
// marks it, and the next sound operation releases it. Tests that wait for a cue to go therefore
// need both calls, in that order.
constexpr const char* longFile = "fixtures/long_22050_mono.ogg";      // 1 s
constexpr const char* blipFile = "fixtures/blip_44100_mono.ogg";      // 30 ms
constexpr const char* stereoFile = "fixtures/tone_48000_stereo.ogg";  // 0.2 s
constexpr int sourceLimit = 256;                                      // OpenAL Soft's default

// A bound on waiting for the mixer, not a measure of speed.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    // The condition is tried before the clock is looked at, so it runs at least once, and one that
    // already holds returns without sleeping.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Each test gets its own output with an empty table, which is why tests can name handles as plain
// numbers starting from 1.
class OpenAlSoundTest : public ::testing::Test {
protected:
    // The backend has to be chosen before SetUp opens the first device, and gtest runs this ahead
    // of the first SetUp.
    static void SetUpTestSuite() { test::setEnvironmentDefault("ALSOFT_DRIVERS", "null"); }

    void SetUp() override {
        // Starts at a value that is not success, so the check for 0 also shows that
        // openAudioOutput wrote the status.
        int status = -1;
        sound = openAudioOutput(status);
        ASSERT_NE(sound, nullptr) << "status " << status;
        ASSERT_EQ(status, 0);
    }

    // What the background thread and the game's next operation do between them.
    void releaseFinishedCues() {
        // Marking comes first: the other way round, cues marked here would stay in the table until
        // some later call. Handle 0 names no sound, so stopSound(0) releases marked cues and stops
        // nothing.
        sound->refreshFinished();
        sound->stopSound(0);
    }

    std::unique_ptr<OpenAlSound> sound;
};

TEST_F(OpenAlSoundTest, HandlesAreSmallNumbersGivenOutAgain) {
    EXPECT_EQ(sound->openSound(longFile), 1);
    // A missing file, an empty name and an unsupported channel count each give 0 and use up no
    // number, so the next good file gets 2.
    EXPECT_EQ(sound->openSound("fixtures/no_such_file.ogg"), 0);
    EXPECT_EQ(sound->openSound(""), 0);
    EXPECT_EQ(sound->openSound("fixtures/three_channels.ogg"), 0);
    EXPECT_EQ(sound->openSound(stereoFile), 2);
    sound->playSoundFile(blipFile);  // takes 3 until it has finished
    EXPECT_EQ(sound->openCount(), 3u);
    ASSERT_TRUE(waitFor([&] { return !sound->isPlaying(3); }));
    releaseFinishedCues();
    EXPECT_EQ(sound->openCount(), 2u);
    EXPECT_EQ(sound->openSound(blipFile), 3);
}

TEST_F(OpenAlSoundTest, LoopSoundRestartsAPlayingSoundFromItsFirstSample) {
    const SoundHandle hum = sound->openSound(longFile);
    ASSERT_NE(hum, 0);
    EXPECT_EQ(sound->playOffset(hum), -1);  // no voices before the first start
    sound->loopSound(hum);
    // 8000 samples at 22050 Hz are about 0.36 s into a 1 s file, which leaves over half a second
    // to read the offset before the loop wraps.
    ASSERT_TRUE(waitFor([&] { return sound->playOffset(hum) > 8000; }));
    const int before = sound->playOffset(hum);
    sound->loopSound(hum);
    EXPECT_TRUE(sound->isPlaying(hum));
    EXPECT_LT(sound->playOffset(hum), before);
    // The mixer runs on between the restart and this reading; 4000 samples allow it about 0.18 s.
    EXPECT_LT(sound->playOffset(hum), 4000);
}

TEST_F(OpenAlSoundTest, LoopSoundRepeatsAndStopSoundGivesTheVoicesBack) {
    const SoundHandle blip = sound->openSound(blipFile);
    const SoundHandle stereo = sound->openSound(stereoFile);
    sound->loopSound(blip);
    sound->loopSound(stereo);
    // Voices go by channel: one for the mono blip, two for the stereo tone.
    EXPECT_EQ(sound->voiceCount(blip), 1);
    EXPECT_EQ(sound->voiceCount(stereo), 2);
    std::this_thread::sleep_for(300ms);  // ten times the blip, longer than the stereo tone
    EXPECT_TRUE(sound->isPlaying(blip));
    EXPECT_TRUE(sound->isPlaying(stereo));
    sound->stopSound(blip);
    EXPECT_FALSE(sound->isPlaying(blip));
    EXPECT_EQ(sound->voiceCount(blip), 0);
    EXPECT_TRUE(sound->isPlaying(stereo));
    sound->loopSound(blip);  // voices made anew
    EXPECT_TRUE(sound->isPlaying(blip));
    EXPECT_EQ(sound->voiceCount(blip), 1);
}

TEST_F(OpenAlSoundTest, StopSoundOnAStoppedSoundAndHandleZeroDoNothing) {
    const SoundHandle idle = sound->openSound(longFile);
    // The same file opened twice gives two independent sounds, so stopping one must leave the
    // other playing.
    const SoundHandle playing = sound->openSound(longFile);
    sound->loopSound(playing);
    sound->stopSound(idle);  // never started
    sound->stopSound(idle);
    sound->stopSound(0);
    sound->loopSound(0);
    EXPECT_FALSE(sound->isPlaying(idle));
    EXPECT_EQ(sound->voiceCount(idle), 0);
    EXPECT_TRUE(sound->isPlaying(playing));
    // Stopping is not closing: both handles stay in the table, here and after the last stop below.
    EXPECT_EQ(sound->openCount(), 2u);
    sound->stopSound(playing);
    sound->stopSound(playing);  // now stopped
    EXPECT_FALSE(sound->isPlaying(playing));
    EXPECT_FALSE(sound->isPlaying(0));
    EXPECT_EQ(sound->openCount(), 2u);
}

TEST_F(OpenAlSoundTest, TwoCuesOfOneFileOverlap) {
    // The 1 s file keeps the first cue playing while the checks run; the 30 ms blip might already
    // be over.
    sound->playSoundFile(longFile);
    sound->playSoundFile(longFile);
    EXPECT_EQ(sound->openCount(), 2u);
    EXPECT_TRUE(sound->isPlaying(1));
    EXPECT_TRUE(sound->isPlaying(2));
}

// The background pass only marks; the release waits for the game's next call.
TEST_F(OpenAlSoundTest, FinishedCuesAreReleasedByTheNextOperation) {
    // The cues take handles 1 to 5, so the opened sound gets 6. Cues 1 and 5, first and last
    // started, stand for all five in the wait below.
    for (int i = 0; i < 5; ++i) sound->playSoundFile(blipFile);
    const SoundHandle kept = sound->openSound(blipFile);
    ASSERT_TRUE(waitFor([&] { return !sound->isPlaying(1) && !sound->isPlaying(5); }));
    EXPECT_EQ(sound->openCount(), 6u);
    sound->refreshFinished();
    EXPECT_EQ(sound->openCount(), 6u);
    // Starting a sound releases marked cues just as stopSound does: 6 entries less 5 cues leave
    // the opened one.
    sound->loopSound(kept);
    EXPECT_EQ(sound->openCount(), 1u);
    EXPECT_TRUE(sound->isPlaying(kept));
}

TEST_F(OpenAlSoundTest, TenThousandCuesDoNotGrowTheTable) {
    std::atomic<bool> running{true};
    std::thread background([&] {
        while (running) {
            sound->refreshFinished();
            std::this_thread::sleep_for(16ms);
        }
    });
    std::size_t largest = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 1000; ++i) {
            sound->playSoundFile(blipFile);
            // Measured after every start, because the count falls again once cues are released and
            // a later look would miss the peak.
            largest = std::max(largest, sound->openCount());
        }
        // The background thread marks while this condition releases, until the round has drained.
        // EXPECT rather than ASSERT matters here: returning early would destroy a thread not yet
        // joined, which terminates the program.
        EXPECT_TRUE(waitFor([&] {
            sound->stopSound(0);
            return sound->openCount() == 0;
        })) << "after "
            << (round + 1) * 1000 << " cues";
    }
    running = false;
    background.join();
    // Every cue in the table holds a voice until it is released.
    EXPECT_LE(largest, std::size_t(sourceLimit));
    // The numbers start over: the table never grew past what was in flight.
    EXPECT_EQ(sound->openSound(blipFile), 1);
}

TEST_F(OpenAlSoundTest, WithoutFreeVoicesCuesStaySilentUntilVoicesComeBack) {
    std::vector<SoundHandle> sounds;
    // Opening takes no voice, so all 276 opens succeed; the limit is met only when the loops
    // start, and the last 20 get nothing.
    for (int i = 0; i < sourceLimit + 20; ++i) sounds.push_back(sound->openSound(longFile));
    for (SoundHandle h : sounds) sound->loopSound(h);
    int playing = 0;
    for (SoundHandle h : sounds) playing += sound->isPlaying(h) ? 1 : 0;
    EXPECT_EQ(playing, sourceLimit);
    const SoundHandle silent = sounds.back();
    EXPECT_EQ(sound->voiceCount(silent), 0);
    EXPECT_EQ(sound->playOffset(silent), -1);

    sound->playSoundFile(blipFile);  // no voice: dropped at once
    EXPECT_EQ(sound->openCount(), sounds.size());

    sound->stopSound(sounds[0]);  // one voice free: a stereo sound cannot start...
    const SoundHandle stereo = sound->openSound(stereoFile);
    sound->loopSound(stereo);
    EXPECT_FALSE(sound->isPlaying(stereo));
    EXPECT_EQ(sound->voiceCount(stereo), 0);
    sound->loopSound(silent);  // ...and its half-made voice was given back for this one
    EXPECT_TRUE(sound->isPlaying(silent));

    // The voice freed earlier now belongs to the silent sound, so two mono sounds must stop to
    // make up the two voices stereo needs.
    sound->stopSound(sounds[1]);
    sound->stopSound(sounds[2]);
    sound->loopSound(stereo);
    EXPECT_TRUE(sound->isPlaying(stereo));
    EXPECT_EQ(sound->voiceCount(stereo), 2);
}

TEST_F(OpenAlSoundTest, StopAllSilencesEverythingAndKeepsOpenedSounds) {
    const SoundHandle hum = sound->openSound(longFile);
    sound->loopSound(hum);
    sound->playSoundFile(longFile);
    sound->playSoundFile(stereoFile);
    EXPECT_EQ(sound->openCount(), 3u);
    sound->stopAll();
    // Both cues leave the table at once, with no refreshFinished pass; only the opened sound
    // remains, and its handle can start again.
    EXPECT_EQ(sound->openCount(), 1u);
    EXPECT_FALSE(sound->isPlaying(hum));
    EXPECT_EQ(sound->voiceCount(hum), 0);
    sound->loopSound(hum);
    EXPECT_TRUE(sound->isPlaying(hum));
}

// The game's thread and the background pass meet only at the table's lock.
TEST_F(OpenAlSoundTest, BackgroundRefreshRunsBesideTheGamesCalls) {
    const SoundHandle hum = sound->openSound(blipFile);
    std::atomic<bool> running{true};
    std::thread background([&] {
        while (running) sound->refreshFinished();
    });
    // The last turn, i = 1999, is odd and so ends on stopSound, which is what lets the check after
    // the join expect silence.
    for (int i = 0; i < 2000; ++i) {
        if (i % 3 == 0) sound->playSoundFile(blipFile);
        if (i % 2 == 0)
            sound->loopSound(hum);
        else
            sound->stopSound(hum);
    }
    running = false;
    background.join();
    EXPECT_FALSE(sound->isPlaying(hum));
    // Cues may still be sounding after the join, so marking and releasing repeat until only the
    // opened sound is left.
    EXPECT_TRUE(waitFor([&] {
        releaseFinishedCues();
        return sound->openCount() == 1;
    }));
}

TEST(OpenAudioOutput, ClosingWithSoundsPlayingIsClean) {
    // Set again because this test does not use the fixture, whose suite set-up may not have run.
    test::setEnvironmentDefault("ALSOFT_DRIVERS", "null");
    for (int round = 0; round < 3; ++round) {
        int status = -1;
        auto sound = openAudioOutput(status);
        ASSERT_NE(sound, nullptr);
        // Neither sound is stopped: the output is destroyed at the end of each round with a loop
        // and a 1 s cue in progress, and the next round must still be able to open the device.
        sound->loopSound(sound->openSound(stereoFile));
        sound->playSoundFile(longFile);
    }
}

}  // namespace
}  // namespace qm

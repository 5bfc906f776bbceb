// The one run every platform makes: its start-up order, the ending statuses
// of a failed start, and an orderly end, on a platform of scripted devices.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "present/platform.h"
#include "tests/support/real_time_host.h"
#include "tests/support/scripted_devices.h"

namespace qm::test {
namespace {

// Shows the page from the background thread and the game's alike, so that either may look.
class LockedPageView final : public PageView {
public:
    void show(const Page& page) override {
        std::lock_guard<std::mutex> guard(lock_);
        shown_ = page;
        ++showings_;
    }
    void requestFullScreen() override {}
    Page shown() {
        std::lock_guard<std::mutex> guard(lock_);
        return shown_;
    }
    int showings() {
        std::lock_guard<std::mutex> guard(lock_);
        return showings_;
    }

private:
    std::mutex lock_;
    Page shown_{};
    int showings_ = 0;
};

// Ticks to its next second at once, and notes each step of the run as it is asked for.
class RecordingPlatform final : public Platform, public WallClock {
public:
    std::vector<std::string> steps;
    int soundFailure = 0;  // 0 opens the sound; else the status its opening fails with
    ScriptedHost game;
    RealTimeHost background;  // the background thread runs for real
    LockedPageView window;
    RecordingSound* sound = nullptr;  // the sound handed out, alive until the run ends
    std::vector<std::string> soundCalls;
    std::function<void(const KeyHandlers&)> onGameSleep;  // what the player does while the game waits

    Host& machine() override { return background; }
    WallClock& wallClock() override { return *this; }
    Host& gameHost() override { return game; }

    std::time_t secondsNow() override {
        if (steps.empty() || steps.back() != "clock") steps.push_back("clock");
        return ++seconds_;
    }
    bool daySecondsOf(std::time_t wallSeconds, std::uint32_t& daySeconds) override {
        daySeconds = static_cast<std::uint32_t>(wallSeconds);
        return true;
    }

    std::unique_ptr<SoundCues> openSound(int& failureStatus) override {
        steps.push_back("sound");
        if (soundFailure != 0) {
            failureStatus = soundFailure;
            return nullptr;
        }
        auto opened = std::make_unique<Recorded>(*this);
        sound = opened.get();
        return opened;
    }
    PageView& openWindow() override {
        steps.push_back("window");
        return window;
    }
    void deliverWhile(const KeyHandlers& handlers, const std::function<void()>& play) override {
        steps.push_back("deliver");
        game.onSleep = [this, &handlers](std::uint32_t) {
            if (onGameSleep) onGameSleep(handlers);
        };
        play();
        game.onSleep = nullptr;
        steps.push_back("played");
    }

private:
    // Keeps its calls with the platform once the run has released it.
    struct Recorded final : RecordingSound {
        explicit Recorded(RecordingPlatform& platform) : platform_(platform) {}
        ~Recorded() override {
            platform_.soundCalls = calls;
            platform_.sound = nullptr;
        }
        RecordingPlatform& platform_;
    };

    std::time_t seconds_ = 1000;
};

bool showsText(const Page& page, const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
        if (textRow(page, row).find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(PlayOn, AFailedSoundEndsTheRunWithItsStatusBeforeAnyWindow) {
    for (int status : {111, 222}) {
        RecordingPlatform platform;
        platform.soundFailure = status;
        EXPECT_EQ(playOn(platform), status);
        EXPECT_EQ(platform.steps, (std::vector<std::string>{"clock", "sound"})) << status;
        EXPECT_EQ(platform.window.showings(), 0) << status;
    }
}

TEST(PlayOn, RunsInOrderAndEndsWhenTheWindowCloses) {
    RecordingPlatform platform;
    bool titleSeen = false;
    platform.onGameSleep = [&](const KeyHandlers& handlers) {
        // The title's wait: the window closes once the title has been shown.
        if (showsText(platform.window.shown(), "Press any key to start game")) {
            titleSeen = true;
            handlers.endRequested();
        }
    };
    EXPECT_EQ(playOn(platform), 0);
    EXPECT_TRUE(titleSeen);
    EXPECT_EQ(platform.steps, (std::vector<std::string>{"clock", "sound", "window", "deliver", "played"}));
    EXPECT_EQ(platform.sound, nullptr) << "the sound outlived the run";
    ASSERT_FALSE(platform.soundCalls.empty());
    EXPECT_EQ(platform.soundCalls.back(), "stopAll");
}

TEST(PlayOn, TheWindowsKeysReachTheGame) {
    RecordingPlatform platform;
    int keysSent = 0;
    platform.onGameSleep = [&](const KeyHandlers& handlers) {
        // Any key ends the title's wait; the game then opens the sun's sound, and the window closes.
        if (keysSent == 0) {
            handlers.keyPressed();
            handlers.keyEntry(KeyEntry{' ', 57});
            ++keysSent;
        } else if (!platform.sound->calls.empty()) {
            handlers.endRequested();
        }
    };
    EXPECT_EQ(playOn(platform), 0);
    ASSERT_FALSE(platform.soundCalls.empty());
    EXPECT_EQ(platform.soundCalls.front(), "open sun.ogg -> 1");
}

}  // namespace
}  // namespace qm::test

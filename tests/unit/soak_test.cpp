// A whole game of over a million frames through the seam, with random keys,
// checking the game's invariants at the start of every frame and that neither
// memory nor open sounds grow.

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "game/flow.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/scripted_devices.h"
#include "tests/support/spy_layer.h"

namespace qm::test {
namespace {

// Counts open sounds the way the real table does: a one-shot cue is released
// when it has finished, which here is at the next background pass.
class CountingSound : public SoundCues {
public:
    int open = 0;
    int mostOpen = 0;
    int pendingOneShots = 0;
    long cues = 0;

    SoundHandle openSound(std::string_view) override {
        note(+1);
        return open;
    }
    void playSoundFile(std::string_view) override {
        note(+1);
        ++pendingOneShots;
        ++cues;
    }
    void loopSound(SoundHandle) override {}
    void stopSound(SoundHandle) override {}
    void refreshFinished() override {
        open -= pendingOneShots;
        pendingOneShots = 0;
    }
    void stopAll() override {}

private:
    void note(int change) {
        open += change;
        if (open > mostOpen) mostOpen = open;
    }
};

// The invariants that hold whenever a frame of play starts.
void expectInvariants(const GameState& s) {
    ASSERT_GE(s.level, 1);
    ASSERT_LE(s.level, 6);
    ASSERT_EQ(s.sunStepPeriod, levelRow(s.level).sunStepPeriod);
    ASSERT_GE(s.timeLeft, 1);
    ASSERT_LE(s.timeLeft, 300);
    ASSERT_GE(s.timeTick, 0);
    ASSERT_LT(s.timeTick, 600);
    ASSERT_GE(s.sunStepCounter, 0);
    ASSERT_LT(s.sunStepCounter, s.sunStepPeriod);
    ASSERT_EQ(s.pollCount, 0);
    ASSERT_EQ(s.starCount, 0);
    ASSERT_EQ(s.scanEnabled == 1, s.scannerPresent == 0);
    ASSERT_EQ(s.scannerX, 100);
    ASSERT_EQ(s.scannerY, 100);
    ASSERT_EQ(s.wormholeX, 100);
    ASSERT_EQ(s.wormholeY, 100);
    ASSERT_GE(s.sunRoomX, 0);
    ASSERT_LE(s.sunRoomX, 20);
    ASSERT_GE(s.sunRoomY, 0);
    ASSERT_LE(s.sunRoomY, 10);
}

TEST(Soak, SixLevelsWithRandomKeysKeepEveryInvariant) {
    ScriptedHost host;
    RecordingPageView display;
    CountingSound sound;
    // A start whose sun, with these keys, never catches the player.
    Presentation presentation(host, display, sound, ClockReference{18000u * 1000u, 0});
    host.presentation = &presentation;
    host.yieldsPerMs = 1000;
    SpyLayer spy(presentation);
    spy.recordPrints = false;
    GameState s;

    std::mt19937 random(20261215);
    const std::string keys = "wxadqezcWXADQEZC1,\"\t\b ";
    host.onYieldEvery = 97;
    host.onYield = [&](std::uint64_t) {
        const auto pick = static_cast<std::size_t>(random() % (keys.size() + 2));
        KeyEntry entry{0, 0};
        if (pick < keys.size()) {
            entry.character = static_cast<std::uint8_t>(keys[pick]);
        } else {
            entry.scanCode = pick == keys.size() ? 72 : 77;  // an arrow key
        }
        pressKey(presentation, entry);
    };
    host.onSleep = [&](std::uint32_t) {
        if (spy.events.empty()) return;
        if (spy.events.back() == "waitForKey") presentation.keyPressed();
        if (spy.events.back() == "readLine") {
            KeyEntry enter{13, 0};
            pressKey(presentation, enter);
        }
    };

    // Measured inside each level, where the test itself allocates nothing.
    std::array<std::uint64_t, 8> framesInLevel{};
    std::array<std::size_t, 8> heapEarly{};
    std::array<std::size_t, 8> heapLate{};
    spy.onFrameStart = [&] {
        expectInvariants(s);
        const auto level = static_cast<std::size_t>(s.level);
        const std::uint64_t frame = ++framesInLevel[level];
        if (frame == 1) {
            EXPECT_EQ(sound.open - sound.pendingOneShots, 1) << "only the sun's sound stays open";
        }
        if (frame == 100) heapEarly[level] = heapBytesInUse();
        if (frame == 179900) heapLate[level] = heapBytesInUse();
    };
    runGame(s, spy);

    EXPECT_EQ(s.level, 7) << "the sun caught the player";
    EXPECT_GT(spy.frames, 1000000u);
    for (std::size_t level = 1; level <= 6; ++level) {
        EXPECT_EQ(framesInLevel[level], 180000u) << level;
        EXPECT_EQ(heapLate[level], heapEarly[level]) << level;
    }
    EXPECT_LT(sound.mostOpen, 100);
}

}  // namespace
}  // namespace qm::test

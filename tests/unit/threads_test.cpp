// The hand-overs between the game's thread, the background thread and the
// window's thread, run on real threads (and under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/real_time_host.h"
#include "tests/support/scripted_devices.h"

namespace qm::test {
namespace {

struct ThreadsTest : ::testing::Test {
    RealTimeHost host;
    RecordingPageView display;
    RecordingSound sound;
    Presentation layer{host, display, sound, ClockReference{}};
    std::atomic<bool> stop{false};

    std::thread background() {
        return std::thread([this] {
            while (!stop.load()) {
                host.sleepMs(1);
                layer.backgroundPass();
            }
        });
    }
};

TEST_F(ThreadsTest, DrawingPresentingAndTypingOverlapSafely) {
    layer.openScreen();
    std::thread passes = background();
    std::thread keyboard([this] {
        // a stream of letters at the prompt, then Enter
        for (int i = 0; i < 200; ++i) {
            KeyEntry letter{static_cast<std::uint8_t>('a' + i % 26), 0};
            pressKey(layer, letter);
            host.sleepMs(1);
        }
        KeyEntry enter{13, 0};
        while (!stop.load()) {
            pressKey(layer, enter);
            host.sleepMs(5);
        }
    });

    for (int i = 0; i < 50; ++i) {  // automatic display on: the drawing competes with the showing
        layer.clearScreen();
        layer.printText("TIME LEFT:", false);
        layer.drawCircle(100, 100, 50, 14);
    }
    layer.presentFrame();
    EXPECT_EQ(layer.autoDisplay(), AutoDisplay::Off);
    for (int frame = 0; frame < 200; ++frame) {
        layer.presentFrame();
        layer.clearScreen();
        layer.drawLine(95, 95, 105, 105, 15);
        for (int poll = 0; poll < 100; ++poll) layer.pollKey();
    }
    layer.printText("? ", false);
    const std::string line = layer.readLine();
    EXPECT_EQ(layer.autoDisplay(), AutoDisplay::Off);
    EXPECT_LE(line.size(), 255u);

    stop.store(true);
    keyboard.join();
    passes.join();
}

}  // namespace
}  // namespace qm::test

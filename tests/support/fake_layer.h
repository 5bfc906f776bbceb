#pragma once
// A Layer that records every call and answers from scripts, for testing single
// game steps without a page.

#include <deque>
#include <string>
#include <vector>

#include "game/layer.h"

namespace qm::test {

// Calls recorded as text, as FakeLayer and RecordingSound keep them.
using Calls = std::vector<std::string>;

// How many of the calls read exactly `call`.
std::size_t countOf(const Calls& calls, const std::string& call);

class FakeLayer : public Layer {
public:
    // Every call in order, as text: "line -5 -5 5 5 15", "circle 100 100 50 14",
    // "pixel 3 4 15", "print TIME LEFT: 0", "cursor 1 1", "open sun.ogg",
    // "play wh.ogg", "loop 1", "stop 1", "draw 21", ...
    std::vector<std::string> calls;
    std::deque<int> drawResults;   // answers of reseededDraw; 0 once empty
    std::deque<std::string> keys;  // answers of pollKey; "" once empty
    SoundHandle nextHandle = 1;

    std::vector<std::string> callsStartingWith(const std::string& prefix) const;

    void openScreen() override { calls.push_back("openScreen"); }
    void requestFullScreen() override { calls.push_back("requestFullScreen"); }
    void presentFrame() override { calls.push_back("presentFrame"); }
    void clearScreen() override { calls.push_back("clearScreen"); }
    void setTextCursor(int row, int column) override;
    void printText(std::string_view text, bool endLine) override;
    std::string formatNumber(float value) override;
    std::string pollKey() override;
    void waitForKey() override { calls.push_back("waitForKey"); }
    void waitForKeyOrSeconds(int seconds) override {
        calls.push_back("waitForKeyOrSeconds " + std::to_string(seconds));
    }
    std::string readLine() override {
        calls.push_back("readLine");
        return {};
    }
    [[noreturn]] void endProgram() override {
        calls.push_back("endProgram");
        throw ProgramEnd{};
    }
    int reseededDraw(int n) override;
    void drawLine(float x1, float y1, float x2, float y2, int colour) override;
    void drawCircle(double cx, double cy, double r, int colour) override;
    void plotPixel(float x, float y, int colour) override;
    SoundHandle openSound(std::string_view name) override;
    void playSoundFile(std::string_view name) override { calls.push_back("play " + std::string(name)); }
    void loopSound(SoundHandle sound) override { calls.push_back("loop " + std::to_string(sound)); }
    void stopSound(SoundHandle sound) override { calls.push_back("stop " + std::to_string(sound)); }
};

}  // namespace qm::test

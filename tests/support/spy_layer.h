#pragma once
// A Layer that passes every call on to the presentation layer and lets a test
// watch the game at the start of each frame and at each printed text. It holds
// the final class rather than any Layer, so that its calls on are direct: a
// whole-game test makes a billion polls, and under node each call through the
// function table costs several nanoseconds.

#include <functional>
#include <string>
#include <vector>

#include "game/layer.h"
#include "present/presentation.h"

namespace qm::test {

class SpyLayer : public Layer {
public:
    explicit SpyLayer(Presentation& inner) : inner_(inner) {}

    std::uint64_t frames = 0;            // presentFrame calls so far
    std::vector<std::string> printed;    // every printText, "\n" marking an ended line
    std::vector<std::string> events;     // waits, prompts and the end, in order
    std::function<void()> onFrameStart;  // runs before each presentFrame
    bool recordPrints = true;

    void openScreen() override { inner_.openScreen(); }
    void requestFullScreen() override { inner_.requestFullScreen(); }
    void presentFrame() override {
        ++frames;
        if (onFrameStart) onFrameStart();
        inner_.presentFrame();
    }
    void clearScreen() override { inner_.clearScreen(); }
    void setTextCursor(int row, int column) override { inner_.setTextCursor(row, column); }
    void printText(std::string_view text, bool endLine) override {
        if (recordPrints) printed.push_back(std::string(text) + (endLine ? "\n" : ""));
        inner_.printText(text, endLine);
    }
    std::string formatNumber(float value) override { return inner_.formatNumber(value); }
    std::string pollKey() override { return inner_.pollKey(); }
    void waitForKey() override {
        events.push_back("waitForKey");
        inner_.waitForKey();
    }
    void waitForKeyOrSeconds(int seconds) override {
        events.push_back("waitForKeyOrSeconds " + std::to_string(seconds));
        inner_.waitForKeyOrSeconds(seconds);
    }
    std::string readLine() override {
        events.push_back("readLine");
        return inner_.readLine();
    }
    [[noreturn]] void endProgram() override {
        events.push_back("endProgram");
        inner_.endProgram();
    }
    int reseededDraw(int n) override { return inner_.reseededDraw(n); }
    void drawLine(float x1, float y1, float x2, float y2, int colour) override {
        inner_.drawLine(x1, y1, x2, y2, colour);
    }
    void drawCircle(double cx, double cy, double r, int colour) override { inner_.drawCircle(cx, cy, r, colour); }
    void plotPixel(float x, float y, int colour) override { inner_.plotPixel(x, y, colour); }
    SoundHandle openSound(std::string_view name) override { return inner_.openSound(name); }
    void playSoundFile(std::string_view name) override { inner_.playSoundFile(name); }
    void loopSound(SoundHandle sound) override { inner_.loopSound(sound); }
    void stopSound(SoundHandle sound) override { inner_.stopSound(sound); }

private:
    Presentation& inner_;
};

}  // namespace qm::test

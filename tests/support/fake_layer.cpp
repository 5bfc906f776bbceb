/*
 * Records calls on the game's layer as lines of text and answers its questions from queues filled
 * beforehand. A test scripts drawResults and keys, runs a step of the game, then compares calls or
 * asks callsStartingWith and countOf about it. Key polls and number formatting leave no record, so
 * they don't appear in an exact comparison of calls.
 */
#include "tests/support/fake_layer.h"

#include <algorithm>
#include <sstream>

#include "present/number_format.h"

namespace qm::test {

namespace {
template <typename... T>
std::string joined(const char* head, T... values) {
    std::ostringstream out;
    out << head;
    ((out << ' ' << values), ...);
    return out.str();
}
}  // namespace

std::size_t countOf(const Calls& calls, const std::string& call) {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

std::vector<std::string> FakeLayer::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& call : calls) {
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
}

void FakeLayer::setTextCursor(int row, int column) { calls.push_back(joined("cursor", row, column)); }

void FakeLayer::printText(std::string_view text, bool endLine) {
    calls.push_back("print " + std::string(text) + (endLine ? "\\n" : ""));
}

std::string FakeLayer::formatNumber(float value) { return qm::formatNumber(value); }

std::string FakeLayer::pollKey() {
    if (keys.empty()) return {};
    std::string key = keys.front();
    keys.pop_front();
    return key;
}

int FakeLayer::reseededDraw(int n) {
    // Recorded before the script is consulted, so a draw shows even when it falls back to 0.
    calls.push_back(joined("draw", n));
    if (drawResults.empty()) return 0;
    int value = drawResults.front();
    drawResults.pop_front();
    return value;
}

void FakeLayer::drawLine(float x1, float y1, float x2, float y2, int colour) {
    calls.push_back(joined("line", x1, y1, x2, y2, colour));
}

void FakeLayer::drawCircle(double cx, double cy, double r, int colour) {
    calls.push_back(joined("circle", cx, cy, r, colour));
}

void FakeLayer::plotPixel(float x, float y, int colour) { calls.push_back(joined("pixel", x, y, colour)); }

SoundHandle FakeLayer::openSound(std::string_view name) {
    calls.push_back("open " + std::string(name));
    return nextHandle++;
}

}  // namespace qm::test

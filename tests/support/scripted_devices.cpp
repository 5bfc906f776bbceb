/*
 * Runs the presentation layer on virtual time and turns its output into text a test can compare.
 * Sleeping moves the clock, as does polling when yieldsPerMs is set, and each move runs the due
 * background passes on the calling thread. Keys enter through pressKey, sound calls end up as
 * strings, and textRow reads characters back from a page's pixels.
 */
#include "tests/support/scripted_devices.h"

#include <cstring>

namespace qm::test {

void ScriptedHost::advance(std::uint32_t ms) {
    now += ms;
    // The clock is at its end value before the passes run: advance(40) from 0 runs those due at 16
    // and 32, and both see now as 40. The signed difference keeps this right when the 32-bit clock
    // wraps.
    while (presentation != nullptr && static_cast<std::int32_t>(now - nextPassAt_) >= 0) {
        nextPassAt_ += 16;
        presentation->backgroundPass();
    }
}

void ScriptedHost::sleepMs(std::uint32_t ms) {
    ++sleeps;
    sleptMs += ms;
    advance(ms);
    if (onSleep) onSleep(now);
}

bool MultipleCounter::reached(std::uint64_t count, std::uint32_t period) {
    if (period != period_) {
        period_ = period;
        // Rounds up to the next multiple, count itself included: with period 4, count 5 gives 8
        // and count 8 gives 8.
        if (period_ != 0) next_ = (count + period_ - 1) / period_ * period_;
    }
    if (period_ == 0 || count != next_) return false;
    next_ += period_;
    return true;
}

void ScriptedHost::yieldProcessor() {
    ++yields;
    if (clockTicks_.reached(yields, yieldsPerMs)) advance(1);
    // Called through std::function on every poll, the hook cost the soak a quarter of its time under node.
    if (onYield && yieldHooks_.reached(yields, onYieldEvery)) onYield(yields);
}

SoundHandle RecordingSound::openSound(std::string_view name) {
    SoundHandle handle = 0;
    for (const auto& gone : missing) {
        if (gone == name) handle = -1;
    }
    // A missing file gets 0 and uses up no number, so the next file that opens takes the handle it
    // would have had.
    handle = handle < 0 ? 0 : nextHandle++;
    calls.push_back("open " + std::string(name) + " -> " + std::to_string(handle));
    return handle;
}

void RecordingSound::loopSound(SoundHandle sound) {
    if (sound != 0) calls.push_back("loop " + std::to_string(sound));
}

void RecordingSound::stopSound(SoundHandle sound) {
    if (sound != 0) calls.push_back("stop " + std::to_string(sound));
}

void pressKey(Presentation& layer, KeyEntry entry) {
    layer.keyPressed();
    layer.queueKey(entry);
}

// The host learns of the layer only once it is built, so no background pass can reach it earlier.
ScriptedRig::ScriptedRig(ClockReference clock) : layer(host, display, sound, clock) { host.presentation = &layer; }

void ScriptedRig::type(std::string_view characters) {
    for (char c : characters) {
        pressKey(layer, KeyEntry{static_cast<std::uint8_t>(c), 0});
    }
}

void ScriptedRig::typeExtended(std::uint8_t code) {
    pressKey(layer, KeyEntry{0, code});
}

std::string textRow(const Page& page, int row) {
    std::string text;
    for (int column = 1; column <= 40; ++column) {
        char found = '?';
        // printable codes first, so that a blank cell reads as a space
        for (int n = 0; n < 256 && found == '?'; ++n) {
            int code = (n + 32) % 256;
            bool plain = true;
            bool inverted = true;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    bool set = (font8x8[code][y] >> (7 - x)) & 1;
                    std::uint8_t pixel = page.at((column - 1) * 8 + x, (row - 1) * 8 + y);
                    plain = plain && pixel == (set ? 15 : 0);
                    inverted = inverted && pixel == (set ? 0 : 15);
                }
            }
            if (plain || inverted) found = static_cast<char>(code);
        }
        text.push_back(found);
    }
    return text;
}

}  // namespace qm::test

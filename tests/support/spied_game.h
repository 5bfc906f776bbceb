#pragma once
// A whole game on the real presentation layer and the scripted devices,
// watched through a SpyLayer, for the tests that follow the game's course.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "game/state.h"
#include "present/clock_reference.h"
#include "tests/support/scripted_devices.h"
#include "tests/support/spy_layer.h"

namespace qm::test {

// A start one hour after midnight: with the clock moving a millisecond per
// frame, the sun never finds an idle player in six levels.
inline constexpr ClockReference calmStart{3600u * 1000u, 0};

struct SpiedGame : ::testing::Test {
    ScriptedRig rig{calmStart};
    SpyLayer spy{rig.layer};
    GameState s;
    // How many sound calls had been made as each prompt was answered.
    std::vector<std::size_t> soundCallsAtPrompts;

    // Whether the game's latest wait, prompt or end is `event`.
    bool waitingIn(const char* event) const { return !spy.events.empty() && spy.events.back() == event; }
    // A text row of the page last shown, and of the page being drawn.
    std::string shownRow(int r) const { return textRow(rig.display.shown, r); }
    std::string drawnRow(int r) const { return textRow(rig.layer.page(), r); }
    const std::vector<std::string>& sound() const { return rig.sound.calls; }

    // A game played at the pace of the whole-game tests: the clock moves a
    // millisecond per 1000 polls, the prints go unrecorded, a key ends the
    // title and each prompt is answered once with `line`, which ends with
    // Enter. The game goes on sleeping in a prompt after its line, until the
    // background thread has shown the page.
    void playAtFramePace(std::function<std::string()> line = [] { return std::string("\r"); }) {
        rig.host.yieldsPerMs = 1000;
        spy.recordPrints = false;
        rig.host.onSleep = [this, line, answeredEvents = std::size_t{0}](std::uint32_t) mutable {
            if (waitingIn("waitForKey")) rig.type("k");
            if (waitingIn("readLine") && spy.events.size() != answeredEvents) {
                answeredEvents = spy.events.size();
                soundCallsAtPrompts.push_back(sound().size());
                rig.type(line());
            }
        };
    }
};

// Whether the game ended as at its last screen: a prompt, then the program's end.
inline ::testing::AssertionResult endedAfterAPrompt(const SpyLayer& spy) {
    const auto& events = spy.events;
    if (events.size() >= 2 && events[events.size() - 2] == "readLine" && events.back() == "endProgram") {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "the last events were:";
    for (std::size_t i = events.size() < 2 ? 0 : events.size() - 2; i < events.size(); ++i) {
        failure << " " << events[i];
    }
    return failure;
}

}  // namespace qm::test

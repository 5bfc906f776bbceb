// The order of a frame's steps, pinned by what the player sees and hears: two
// frames in which every step leaves a mark on the layer, read as one list.
// Steps that change only the state show through the calls that follow them:
// the circles' centres, the read-out's rooms, the sound and the keys.
// tickSun alone may trade places with its neighbours unseen: it writes only
// the sun's step counter and contact flag, which neither checkScannerRooms
// nor drawSunCircle reads, so no frame can tell the two orders apart.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow.h"
#include "tests/support/fake_layer.h"
#include "tests/support/game_states.h"

namespace qm {
namespace {

using Effects = std::vector<std::string>;

// The recording layer, also noting every key the poll window takes.
class KeyNotingLayer : public test::FakeLayer {
public:
    std::string pollKey() override {
        std::string key = FakeLayer::pollKey();
        if (!key.empty()) calls.push_back("key " + key);
        return key;
    }
};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool isStarFieldCall(const std::string& call) {
    return call == "draw 300" || call == "draw 200" || startsWith(call, "pixel");
}

// The calls with what runs together joined: the text printed from a cursor
// position as one entry, a star field as its counts, repeats of a key as one.
Effects joined(const std::vector<std::string>& calls) {
    Effects effects;
    int starDraws = 0;
    int starPixels = 0;
    int repeats = 1;
    for (const std::string& call : calls) {
        const std::string last = effects.empty() ? "" : effects.back();
        if (startsWith(call, "cursor")) {
            effects.push_back("text at" + call.substr(6) + ": ");
        } else if (startsWith(call, "print ") && startsWith(last, "text at")) {
            effects.back() += call.substr(6);
        } else if (isStarFieldCall(call)) {
            if (!startsWith(last, "star field")) starDraws = starPixels = 0;
            (startsWith(call, "pixel") ? starPixels : starDraws) += 1;
            const std::string entry =
                "star field: " + std::to_string(starDraws) + " draws, " + std::to_string(starPixels) + " pixels";
            if (startsWith(last, "star field"))
                effects.back() = entry;
            else
                effects.push_back(entry);
        } else if (startsWith(call, "key") && startsWith(last, call)) {
            effects.back() = call + " x" + std::to_string(++repeats);
        } else {
            repeats = 1;
            effects.push_back(call);
        }
    }
    return effects;
}

// Room 20,5 holds the player at 100,100 on the scanner, the sun at 354,60 one
// pixel from its right edge with a roaming step due, and mouth A at 250,40.
// The wormhole exit cue is two frames from sounding and the level one frame
// from its end.
GameState twoFramesFromTheEnd() {
    GameState s = test::levelInPlay()
                      .playerIn({20, 5})
                      .sunIn({20, 5})
                      .sunAt(354, 60)
                      .wormholeAt(250, 40)
                      .exitCueArmed(18)
                      .countdown(1, 598);
    s.sunStepCounter = s.sunStepPeriod - 1;
    s.scannerRooms[0] = Room{20, 5};
    s.wormholeRoomA = Room{20, 5};
    return s;
}

TEST(FrameOrder, EveryStepsEffectComesInItsPlace) {
    GameState s = twoFramesFromTheEnd();
    KeyNotingLayer layer;
    layer.keys.assign(255, "d");  // the first poll window takes the player past the right edge

    ASSERT_EQ(runFrame(s, layer), FrameOutcome::Continue);
    const Effects first = joined(layer.calls);
    EXPECT_EQ(first, (Effects{
                         "presentFrame",  // the page the frame before drew
                         "clearScreen",
                         "text at 1 1: TIME LEFT: 1 ",  // no room lines: the scanner is taken only below
                         "line 95 95 105 105 15",       // the cross
                         "line 95 105 105 95 15",
                         "circle 100 100 10 7",  // the scanner, and the player takes it
                         "play incl.ogg",
                         "circle 354 60 50 14",  // the sun where it stood before its step
                         "draw 4",               // the sun's step: a new heading (right), a new leg
                         "draw 600",
                         "circle 250 40 30 5",  // mouth A
                         "stop 1",              // the sun crossed its edge and left the room: no contact
                         "key d x255",          // the poll window
                     }));

    layer.calls.clear();
    ASSERT_EQ(runFrame(s, layer), FrameOutcome::LevelComplete);
    const Effects second = joined(layer.calls);
    EXPECT_EQ(second, (Effects{
                          "presentFrame", "clearScreen",
                          // the sun's column 21 was folded to 1 last frame, after its crossing
                          "text at 1 1: TIME LEFT: 1 SCAN:SUN: X: 1  Y: 5 \\n"
                          "YOU: X: 20  Y: 5 \\nWORMHOLE PA: X: 20  Y: 5 \\nWORMHOLE PB: X: 8  Y: 8 \\n",
                          "line 350 95 360 105 15",  // the cross past the right edge, where the keys left it
                          "line 350 105 360 95 15",
                          "circle 250 40 30 5",                  // mouth A; no scanner, no sun: it is in another room
                          "play ewh.ogg",                        // the exit cue's twentieth frame
                          "star field: 1024 draws, 511 pixels",  // the player crossed the edge
                          // the countdown ends the level here: no contact check, no poll window
                      }));
}

}  // namespace
}  // namespace qm

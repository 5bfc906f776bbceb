#include "bench/checks.h"

#include <cstdio>

#include "bench/benchmarks.h"
#include "bench/heap_count.h"

namespace qm::bench {

namespace {

constexpr int framesPerScene = 100;
constexpr int warmUpFrames = 3;

// Runs whole frames of the scene, each from the scene's start; false when one
// ends the level or plays a cue, which would make it another kind of frame.
bool runFrames(FrameRig& rig, GameState (*scene)(), int frames) {
    const GameState start = scene();
    GameState s = start;
    const std::uint64_t cuesBefore = rig.sound.cues;
    for (int frame = 0; frame < frames; ++frame) {
        s = start;
        if (runFrame(s, rig.layer) != FrameOutcome::Continue) return false;
    }
    return rig.sound.cues == cuesBefore;
}

}  // namespace

bool checkFramesAllocateNothing() {
    FrameRig& rig = sharedRig();
    // First calls may set up the C library's number formatting; play does them at its first frame.
    bool framesAsMeant =
        runFrames(rig, normalFrameScene, warmUpFrames) && runFrames(rig, crossingFrameScene, warmUpFrames);
    const std::uint64_t before = heapAllocationsOnThisThread();
    framesAsMeant = framesAsMeant && runFrames(rig, normalFrameScene, framesPerScene) &&
                    runFrames(rig, crossingFrameScene, framesPerScene);
    const std::uint64_t allocations = heapAllocationsOnThisThread() - before;
    std::printf(
        "check: heap allocations on the game's thread in %d whole frames without cues "
        "(%d normal, %d crossing, 1000 polls each): %llu\n",
        2 * framesPerScene, framesPerScene, framesPerScene, static_cast<unsigned long long>(allocations));
    if (!framesAsMeant) std::printf("check FAILED: a frame ended the level or played a cue\n");
    if (allocations != 0) std::printf("check FAILED: a frame without cues allocated\n");
    return framesAsMeant && allocations == 0;
}

bool checkUnchangedPageConvertsNothing() {
    FrameRig& rig = sharedRig();
    DisplaySide side(rig.display);
    // Start from a blank page on both sides.
    rig.layer.clearScreen();
    rig.layer.presentFrame();
    side.pass();
    const std::uint64_t conversionsAtStart = side.conversions();
    const std::uint64_t uploadsAtStart = side.uploads();

    // A frame shows the page the frame before drew: the first shows the blank
    // page again, the second the scene, and every later one the same scene.
    const GameState start = normalFrameScene();
    GameState s = start;
    auto frameAndPass = [&] {
        s = start;
        runFrameWithoutPolls(s, rig.layer);
        side.pass();
    };
    frameAndPass();
    frameAndPass();
    const std::uint64_t sceneConversions = side.conversions() - conversionsAtStart;
    const std::uint64_t sceneUploads = side.uploads() - uploadsAtStart;
    for (int frame = 0; frame < framesPerScene; ++frame) frameAndPass();
    const std::uint64_t repeatConversions = side.conversions() - conversionsAtStart - sceneConversions;
    const std::uint64_t repeatUploads = side.uploads() - uploadsAtStart - sceneUploads;

    std::printf(
        "check: display side, scene first shown: %llu conversion, %llu upload; "
        "the same page shown %d times more: %llu conversions, %llu uploads\n",
        static_cast<unsigned long long>(sceneConversions), static_cast<unsigned long long>(sceneUploads),
        framesPerScene, static_cast<unsigned long long>(repeatConversions),
        static_cast<unsigned long long>(repeatUploads));
    const bool passed = sceneConversions == 1 && sceneUploads == 1 && repeatConversions == 0 && repeatUploads == 0;
    if (!passed) std::printf("check FAILED: expected 1 and 1, then 0 and 0\n");
    return passed;
}

}  // namespace qm::bench

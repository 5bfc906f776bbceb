#pragma once
// The checks the benchmark program makes before it times anything.

namespace qm::bench {

// Whole frames (polls included) of both scenes: no heap allocation on the game's thread.
bool checkFramesAllocateNothing();
// Frames of an unchanged scene: the display side converts and uploads its page once, then nothing.
bool checkUnchangedPageConvertsNothing();

}  // namespace qm::bench

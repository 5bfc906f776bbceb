#pragma once
// The benchmarks of the frame, the poll window, the cues and the display side,
// and the baselines each is compared with in the same run.

#include <string>
#include <vector>

#include "bench/bench_rig.h"
#include "bench/ratio_report.h"

namespace qm::bench {

// One rig for the whole program: made on first use, on the calling thread.
FrameRig& sharedRig();

// frame/normal and frame/crossing, and baseline/page_clear_and_copy.
void registerFrameBenchmarks();
// poll/window and poll/1000_pollKey, and baseline/1000_sched_yield.
void registerPollBenchmarks();
// cue/decode/NAME and baseline/cue_read/NAME for each shipped cue; returns the names.
std::vector<std::string> registerCueBenchmarks();
// display/hand_over_*, display/convert and display/unchanged_check, and their baselines of plain copies.
void registerDisplayBenchmarks();
// display/upload under a hidden GLUT window; false, and nothing registered, without an X display.
bool registerUploadBenchmark();

}  // namespace qm::bench

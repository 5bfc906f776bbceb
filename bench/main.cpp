// The benchmark program: the checks first, then every benchmark, then each
// one's ratio to the baseline timed beside it. Exits 1 when a check fails.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/benchmarks.h"
#include "bench/checks.h"
#include "bench/ratio_report.h"

namespace {

// The names must match the registered ones exactly, because printRatios passes silently over a
// pair it cannot find. A third value limits the ratio; the cues have 0 there and a limit of 1000
// microseconds instead. Pairs without either are printed but not judged.
std::vector<qm::bench::Comparison> comparisons(const std::vector<std::string>& cues) {
    std::vector<qm::bench::Comparison> list{
        {"frame/normal", "baseline/page_clear_and_copy", 3.0},
        {"frame/crossing", "baseline/1024_clock_reads", 3.0},
        {"poll/window", "baseline/1000_sched_yield", 1.1},
        {"poll/1000_pollKey", "baseline/1000_sched_yield", 1.1},
    };
    for (const std::string& cue : cues) list.push_back({"cue/decode/" + cue, "baseline/cue_read/" + cue, 0, 1000});
    list.push_back({"display/hand_over_new_page", "baseline/page_copy"});
    list.push_back({"display/hand_over_same_page", "baseline/page_copy"});
    list.push_back({"display/unchanged_check", "baseline/page_copy"});
    list.push_back({"display/convert", "baseline/rgba_page_copy"});
    list.push_back({"display/convert_if_changed", "baseline/rgba_page_copy"});
    list.push_back({"display/upload", "baseline/rgba_page_copy"});
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    bool checksPassed = qm::bench::checkFramesAllocateNothing();
    // The call stands left of the && so that this check runs, and prints its findings, even when
    // the first has failed.
    checksPassed = qm::bench::checkUnchangedPageConvertsNothing() && checksPassed;
    std::fflush(stdout);

    qm::bench::registerFrameBenchmarks();
    qm::bench::registerPollBenchmarks();
    // The cue names are known only at run time, and comparisons needs the same list to build
    // matching pairs.
    const std::vector<std::string> cues = qm::bench::registerCueBenchmarks();
    qm::bench::registerDisplayBenchmarks();
    if (!qm::bench::registerUploadBenchmark()) std::printf("no X display: display/upload not timed\n");

    // The same reporter has to serve both calls, as it gathers the timings during the run that
    // printRatios reads afterwards.
    qm::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool goalsMet = reporter.printRatios(comparisons(cues));
    std::printf("%s\n", goalsMet ? "every goal met" : "a goal was missed (see MISSED above)");
    if (!checksPassed) std::printf("a check FAILED (see above)\n");
    benchmark::Shutdown();
    // Only the checks decide the exit code; a missed goal shows in the text alone, since timings
    // vary with the machine's load.
    return checksPassed ? 0 : 1;
}

/*
 * Collects each benchmark's CPU and real time while the console report is printed, then sets
 * chosen pairs against each other and judges their goals. ReportRuns files the timings by function
 * name, minimums apart from single runs, and lookUp prefers a minimum. The benchmarks must have
 * run before printRatios is called, or it finds no pairs. The minimums exist only for benchmarks
 * registered through withMinimum and run with repetitions.
 */
#include "bench/ratio_report.h"

#include <algorithm>
#include <cstdio>

namespace qm::bench {

namespace {

double toMicros(double adjusted, benchmark::TimeUnit unit) {
    // The multiplier is the number of units in a second, so the division gives seconds: 2500 ns /
    // 1e9 * 1e6 = 2.5 us.
    return adjusted / benchmark::GetTimeUnitMultiplier(unit) * 1e6;
}

Timing timingOf(const benchmark::BenchmarkReporter::Run& run) {
    return Timing{toMicros(run.GetAdjustedCPUTime(), run.time_unit),
                  toMicros(run.GetAdjustedRealTime(), run.time_unit)};
}

}  // namespace

// Other processes can only slow a run down, so the fastest repetition is the steadiest figure to
// compare. Returns the benchmark so that further settings can be chained.
benchmark::internal::Benchmark* withMinimum(benchmark::internal::Benchmark* benchmark) {
    return benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    });
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown;
    for (const Run& run : runs) {
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        // Of the aggregates only the minimum, which the ratios use, the median,
        // and the spread, which tells how far to trust either.
        const std::string& kind = run.aggregate_name;
        if (!aggregate || kind == "min" || kind == "median" || kind == "cv") shown.push_back(run);
        // A failed run is still shown, but its times must not enter the ratios.
        if (run.error_occurred) continue;
        const std::string& name = run.run_name.function_name;
        if (!aggregate) {
            // Repetitions share one name, so the last one stands; that matters only where no
            // minimum was computed.
            singles_[name] = timingOf(run);
        } else if (kind == "min") {
            minimums_[name] = timingOf(run);
        }
    }
    ConsoleReporter::ReportRuns(shown);
}

// Leaves timing untouched when it returns false, so the caller must not read it then.
bool RatioReporter::lookUp(const std::string& name, Timing& timing) const {
    if (auto minimum = minimums_.find(name); minimum != minimums_.end()) {
        timing = minimum->second;
        return true;
    }
    if (auto single = singles_.find(name); single != singles_.end()) {
        timing = single->second;
        return true;
    }
    return false;
}

bool RatioReporter::printRatios(const std::vector<Comparison>& comparisons) const {
    bool allMet = true;
    std::printf(
        "\nRatios to baselines timed in this run: CPU time of the benchmark's thread per iteration%s;\n"
        "real time beside it (on a busy machine it also counts other processes' turns).\n",
        minimums_.empty() ? "" : ", fastest of the repetitions");
    std::printf("  %-26s %11s %8s   %-30s %11s %8s\n", "benchmark", "CPU", "ratio", "baseline", "CPU", "real");
    for (const Comparison& c : comparisons) {
        Timing subject;
        Timing baseline;
        // A pair with a side that did not run, through a filter or a missing display, is left out
        // and does not count as a missed goal.
        if (!lookUp(c.subject, subject) || !lookUp(c.baseline, baseline)) continue;
        const double ratio = subject.cpu / baseline.cpu;
        char goal[64] = "";
        // A ratio goal takes precedence over a time goal. It may be met exactly: 30 us against 10
        // us passes a limit of 3.0, while the time goal below must be undercut.
        if (c.maxRatio > 0) {
            const bool met = ratio <= c.maxRatio;
            allMet = allMet && met;
            std::snprintf(goal, sizeof goal, "goal <= %.1f x: %s", c.maxRatio, met ? "met" : "MISSED");
        } else if (c.maxMicros > 0) {
            const bool met = subject.cpu < c.maxMicros;
            allMet = allMet && met;
            std::snprintf(goal, sizeof goal, "goal < %.0f us: %s", c.maxMicros, met ? "met" : "MISSED");
        }
        // The last ratio compares real times and is shown for information; the goals are judged by
        // CPU time alone.
        std::printf("  %-26s %8.2f us %6.2f x   %-30s %8.2f us %6.2f x  %s\n", c.subject.c_str(), subject.cpu, ratio,
                    c.baseline.c_str(), baseline.cpu, subject.real / baseline.real, goal);
    }
    return allMet;
}

}  // namespace qm::bench

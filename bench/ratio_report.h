#pragma once
// The console report, plus each benchmark's ratio to its baseline from the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qm::bench {

// Adds the fastest repetition to the aggregates: the ratios compare minimums,
// the least disturbed by whatever else the machine is running.
benchmark::internal::Benchmark* withMinimum(benchmark::internal::Benchmark* benchmark);

struct Comparison {
    std::string subject;
    std::string baseline;
    double maxRatio = 0;   // the goal as a multiple of the baseline; 0 when there is none
    double maxMicros = 0;  // the goal as a time per iteration; 0 when there is none
};

// A benchmark's time per iteration in microseconds: the fastest of the
// repetitions when there are several, else the one run.
struct Timing {
    double cpu = 0;
    double real = 0;
};

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Keeps each benchmark's times per iteration, then prints them as the console
    // reporter does, leaving out the aggregates other than min, median and cv.
    void ReportRuns(const std::vector<Run>& runs) override;

    // One line per comparison whose two sides both ran, judged on the thread's
    // CPU time, with the real-time ratio beside it; false when a goal was missed.
    bool printRatios(const std::vector<Comparison>& comparisons) const;

private:
    bool lookUp(const std::string& name, Timing& timing) const;

    std::map<std::string, Timing> minimums_;
    std::map<std::string, Timing> singles_;
};

}  // namespace qm::bench

// Decoding each shipped cue as openSound does, against only reading its file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "bench/benchmarks.h"
#include "present/devices/ogg_decode.h"

namespace qm::bench {

namespace {

// Each iteration reads, decodes and frees the whole sound, so file access is part of the time, as
// it is in readCue.
void decodeCue(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        const DecodedSound sound = decodeOggFile(path);
        if (sound.channels.empty()) {
            state.SkipWithError("the cue does not decode");
            // SkipWithError does not leave the loop by itself, and front() below needs at least
            // one channel.
            break;
        }
        benchmark::DoNotOptimize(sound.channels.front().data());
    }
}

void readCue(benchmark::State& state, std::string path) {
    for (auto _ : state) benchmark::DoNotOptimize(readWholeFile(path).data());
}

}  // namespace

std::vector<std::string> registerCueBenchmarks() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(QM_SOUNDS_DIR)) {
        if (entry.path().extension() == ".ogg") files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the benchmarks and the returned names in the
    // same order from run to run.
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        const std::string path = file.string();
        // The path is copied into the registered benchmark, which runs after this loop's strings
        // are gone.
        withMinimum(benchmark::RegisterBenchmark(("baseline/cue_read/" + name).c_str(), readCue, path))
            ->Unit(benchmark::kMicrosecond);
        withMinimum(benchmark::RegisterBenchmark(("cue/decode/" + name).c_str(), decodeCue, path))
            ->Unit(benchmark::kMicrosecond);
        names.push_back(name);
    }
    return names;
}

}  // namespace qm::bench

// The display side's work on the page: handing it over, converting it through
// the palette, and finding that it has not changed. Each against a plain copy
// of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/benchmarks.h"
#include "present/page_handover.h"

namespace qm::bench {

namespace {

// The page a normal frame draws, as the display side receives it.
const Page& scenePage() {
    static const Page page = [] {
        FrameRig& rig = sharedRig();
        GameState s = normalFrameScene();
        runFrameWithoutPolls(s, rig.layer);
        return rig.layer.page();
    }();
    return page;
}

void convert(benchmark::State& state) {
    const Page& page = scenePage();
    std::vector<std::uint32_t> texels(pageSize);
    for (auto _ : state) {
        convertPage(page, defaultPalette, texels.data());
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
}

// Two pages that differ only in their last pixel, shown in turn: every pass
// compares the whole page, copies it and converts it.
void convertIfChanged(benchmark::State& state) {
    ChangedPageConverter converter(defaultPalette);
    Page pages[2] = {scenePage(), scenePage()};
    pages[1].at(pageWidth - 1, pageHeight - 1) ^= 1;
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter.convertIfChanged(pages[next]));
        next ^= 1;
    }
}

void unchangedCheck(benchmark::State& state) {
    ChangedPageConverter converter(defaultPalette);
    const Page& page = scenePage();
    converter.convertIfChanged(page);
    for (auto _ : state) benchmark::DoNotOptimize(converter.convertIfChanged(page));
}

// The frame's show() and the window's thread's take of a new page: two pages
// that differ only in their last pixel, handed over in turn.
void handOverNewPage(benchmark::State& state) {
    PageHandover handover;
    Page pages[2] = {scenePage(), scenePage()};
    pages[1].at(pageWidth - 1, pageHeight - 1) ^= 1;
    Page taken;
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handover.give(pages[next]));
        benchmark::DoNotOptimize(handover.take(taken));
        next ^= 1;
    }
}

// The frame's show() of the page it showed before, as in most frames of play.
void handOverSamePage(benchmark::State& state) {
    PageHandover handover;
    const Page& page = scenePage();
    handover.give(page);
    for (auto _ : state) benchmark::DoNotOptimize(handover.give(page));
}

void copyBytes(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        benchmark::DoNotOptimize(to.data());  // else the unread copy is dropped
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

}  // namespace

void registerDisplayBenchmarks() {
    const auto rgbaBytes = static_cast<std::size_t>(pageSize) * 4;
    const auto pageBytes = static_cast<std::size_t>(pageSize);
    withMinimum(benchmark::RegisterBenchmark("baseline/page_copy", copyBytes, pageBytes));
    withMinimum(benchmark::RegisterBenchmark("baseline/rgba_page_copy", copyBytes, rgbaBytes));
    withMinimum(benchmark::RegisterBenchmark("display/hand_over_new_page", handOverNewPage));
    withMinimum(benchmark::RegisterBenchmark("display/hand_over_same_page", handOverSamePage));
    withMinimum(benchmark::RegisterBenchmark("display/unchanged_check", unchangedCheck));
    withMinimum(benchmark::RegisterBenchmark("display/convert", convert));
    withMinimum(benchmark::RegisterBenchmark("display/convert_if_changed", convertIfChanged));
}

}  // namespace qm::bench

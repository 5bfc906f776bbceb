// The floor page of the browser's benchmark: the game's own canvas window
// (present/devices/web/canvas_window_web.cpp) shown a 320 x 200 page with a lone
// cross, which moves a pixel right on each d and left on each a, drawn by the
// key's handler on the page's main thread and handed to the window there, so
// that each key costs one page's conversion, upload and draw in the next
// animation frame, and nothing else. Beside it a worker runs the bare frame
// loop, one copy of the 64 000-byte page and 1000 yields per frame, paced as
// the game's polls are (qm::PacedHost over qm::SystemHost, each yield owing
// qm::desktopPollCostNs), so that it plays some 2 500 frames a second and
// sleeps the rest, as the game does: the keys are timed while a worker loads
// the machine as the game's does. The page script reads its frame count
// (bench/web/bench_page.js).

#include <emscripten/emscripten.h>

#include <cstring>
#include <thread>

#include "bench/web/frame_count.h"
#include "present/devices/web/canvas_window.h"
#include "present/devices/process_guard.h"
#include "present/devices/system_host.h"
#include "present/devices/web/web_game.h"
#include "present/paced_host.h"

namespace {

constexpr int crossArm = 5;
constexpr std::uint8_t white = 15;
constexpr int yieldsPerFrame = 1000;

// The main thread only: the page the keys move the cross on, and its centre.
qm::Page keyPage;
int crossX = 100;
constexpr int crossY = 100;

void drawCross(int x, std::uint8_t colour) {
    for (int d = -crossArm; d <= crossArm; ++d) {
        keyPage.at(x + d, crossY + d) = colour;
        keyPage.at(x + d, crossY - d) = colour;
    }
}

void moveCross(qm::CanvasWindow& window, qm::KeyEntry entry) {
    const int step = entry.character == 'd' ? 1 : entry.character == 'a' ? -1 : 0;
    if (step == 0 || !qm::Page::contains(crossX + step * (crossArm + 1), crossY)) return;
    drawCross(crossX, 0);
    crossX += step;
    drawCross(crossX, white);
    window.show(keyPage);
}

// The source and target of the bare loop's copy, and a byte of each copy read
// back, so that the compiler keeps the copy.
std::uint8_t barePage[qm::pageSize];
std::uint8_t bareCopy[qm::pageSize];
volatile std::uint8_t copySeen;

[[noreturn]] void runBareLoop() {
    qm::SystemHost machine;
    qm::PacedHost host(machine, qm::desktopPollCostNs);
    for (std::uint64_t frame = 0;; ++frame) {
        barePage[frame % qm::pageSize] = static_cast<std::uint8_t>(frame);
        std::memcpy(bareCopy, barePage, sizeof barePage);
        copySeen = bareCopy[frame % qm::pageSize];
        for (int i = 0; i < yieldsPerFrame; ++i) host.yieldProcessor();
        qm::bench::framesCounted.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

int main() {
    qm::guardProcess();
    static qm::CanvasWindow window;
    drawCross(crossX, white);
    window.show(keyPage);
    static const qm::KeyHandlers handlers{
        [] {},
        [](qm::KeyEntry entry) { moveCross(window, entry); },
        [] {},
    };
    std::thread([] {
        window.connect(handlers);
        runBareLoop();
    }).detach();
    emscripten_exit_with_live_runtime();
}

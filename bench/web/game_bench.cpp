// The real game for the browser's benchmark page: the same program as
// main_web.cpp (the canvas window on the page's main thread, a start-up worker
// that runs the game, the background worker), with one difference: the game's
// pages reach the window through a view that counts them, so that the page
// script reads the game's frame rate (bench/web/bench_page.js). In play every
// frame shows its page once (Presentation::presentFrame), so pages are frames.

#include <emscripten/emscripten.h>

#include <thread>

#include "bench/web/frame_count.h"
#include "present/devices/web/canvas_window.h"
#include "present/devices/process_guard.h"
#include "present/devices/web/web_game.h"

namespace {

// Passes every page and request on to the window, counting the pages.
class CountingView final : public qm::PageView {
public:
    explicit CountingView(qm::PageView& window) : window_(window) {}

    void show(const qm::Page& page) override {
        qm::bench::framesCounted.fetch_add(1, std::memory_order_relaxed);
        window_.show(page);
    }
    void requestFullScreen() override { window_.requestFullScreen(); }

private:
    qm::PageView& window_;
};

}  // namespace

int main() {
    qm::guardProcess();
    static qm::CanvasWindow window;
    static CountingView view(window);
    std::thread([] { emscripten_force_exit(qm::playWebGame(window, view, qm::desktopPollCostNs)); }).detach();
    emscripten_exit_with_live_runtime();
}
